#pragma once

#include <ui/ViewController.h>

#include <gfx/Forward.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
} // namespace ui

namespace foundation {

// The app's alert card: a picture, a title, a message, one action button and a close button, over a dimmed
// backdrop through which the presenting screen stays visible. The card grows in when shown and shrinks
// away when dismissed; the action button's closure runs only once the card has gone. Its view and outlets
// come from the interface "AlertViewController". Main thread only.
class AlertViewController : public ui::ViewController {
public:
    // Shows a new alert over `presenter`, without animation. Texts are already localised; `image` may be
    // null (the image view stays empty). Returns the alert, which the presentation keeps.
    static std::shared_ptr<AlertViewController>
    show(ui::ViewController& presenter, std::shared_ptr<gfx::Image> image, std::optional<std::string> title,
         std::optional<std::string> message, std::optional<std::string> button,
         std::function<void()> confirm);
    // A failed AI request; `confirm` retries.
    static std::shared_ptr<AlertViewController> showTryAgain(ui::ViewController& presenter,
                                                             std::function<void()> confirm);
    // A photo without a face; `confirm` changes the photo.
    static std::shared_ptr<AlertViewController> showNoFace(ui::ViewController& presenter,
                                                           std::function<void()> confirm);

    // Outlets, connected by the interface.
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::Label> subTitleLabel;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Button> actionButton;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::Label> titleLabel;

    // What the card shows, read once when the view loads.
    std::shared_ptr<gfx::Image> image;
    std::optional<std::string> titleStr;
    std::optional<std::string> message;
    std::optional<std::string> button;
    // Runs after the card has been dismissed through the action button.
    std::function<void()> confirm;

    void confirmButtonClick();
    void close();
    // Both dismissals shrink the card away first; only this one then runs `confirm`.
    void dismissAndConfirm();
    void dismissAlert();

    static constexpr double kAnimationDuration = 0.25;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void dismissAnimated(std::function<void()> afterDismissal);
};

} // namespace foundation
