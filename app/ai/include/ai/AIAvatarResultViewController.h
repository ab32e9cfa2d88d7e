#pragma once

#include <foundation/BaseController.h>
#include <foundation/ads/BottomAdBanner.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class Constraint;
class ImageView;
class Label;
} // namespace ui

namespace ai {

// The failure page of the AI features, laid over the whole of the screen that failed: an illustration,
// a message, a back button, a bottom banner, and a try-again button where retrying makes sense. Either
// button takes the page away and then runs that button's callback. Nothing but its parent holds it.
// Its views come from the interface "AIAvatarResultViewController". Main thread only.
class AIAvatarResultViewController : public foundation::BaseController, public foundation::BottomAdBanner {
public:
    using Action = std::function<void()>;

    // Makes a page with the variant and callbacks, lays its view over the whole of `parent`'s view as its
    // topmost subview and makes it a child of `parent`.
    static std::shared_ptr<AIAvatarResultViewController> show(ui::ViewController& parent, bool showTryAgain,
                                                              Action tryAgain, Action cancel);

    ~AIAvatarResultViewController() override;

    // Run after the page has left, for try again and for back.
    Action tryAgainAction;
    Action cancelAction;
    // The retry variant: the try-again button and the generation failure message.
    bool showTryAgain{false};

    // Outlets; the banner's container and the constraint of its bottom are set with the setters below.
    std::weak_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> messageLabel;
    std::shared_ptr<ui::Button> tryButton;

    // The buttons' actions.
    virtual void tryAgain();
    virtual void back();

    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

protected:
    void viewDidLoad() override;

private:
    // Takes the page's view and the page away from the parent.
    void leave();

    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace ai
