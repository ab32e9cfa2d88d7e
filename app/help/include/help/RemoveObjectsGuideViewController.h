#pragma once

#include <foundation/BaseController.h>

#include <functional>
#include <memory>
#include <string_view>

namespace core {
class UserDefaults;
}
namespace foundation {
class KOAnimationView;
}
namespace ui {
class Button;
class Label;
class View;
} // namespace ui

namespace help {

// The card that introduces a feature the first time it is opened from the home screen: a looping
// animation, a title, a description, a try button and a close button over a dimmed backdrop. It covers
// its host's view as a child controller. Try runs `complete` and closes; close only closes. Each class
// shows once per installation, under its own flag. The two other popups derive from this one and share
// its interface "RemoveObjectsGuideViewController". Main thread only.
class RemoveObjectsGuideViewController : public foundation::BaseController {
public:
    static constexpr const char* kShownKey = "hasShowRemoveObjectsGuideViewController";

    using foundation::BaseController::BaseController;

    // The first time: marks the class's flag, puts a new popup over `host`'s view (its bounds now) and
    // returns true; `completion` runs when the user taps try. Every later time: false, nothing else.
    // `defaults` null: the standard ones.
    static bool showIfNeeded(ui::ViewController& host, std::function<void()> completion,
                             core::UserDefaults* defaults = nullptr);

    // What the try button runs.
    std::function<void()> complete;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> tryButton;
    std::shared_ptr<ui::Label> subtitleLabel;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<foundation::KOAnimationView> animationView;

    // The try button: runs `complete`, then closes. Does nothing once the popup is closing.
    void buttonClick();
    // The close button.
    void close();
    // Shrinks the card away, then takes the popup off its host. Once only.
    virtual void dismissPopup();

    // The fade of the card and backdrop when the view loads.
    static constexpr double kFadeInDuration = 0.1;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Fills the card with this popup's texts and animation.
    virtual void setupUI();
    void fill(std::string_view titleKey, std::string_view descriptionKey, std::string_view folder,
              std::string_view animation);

    // The shared steps of every class's showIfNeeded: `make` is called only when the popup shows.
    static bool showOnce(const char* shownKey,
                         const std::function<std::shared_ptr<RemoveObjectsGuideViewController>()>& make,
                         ui::ViewController& host, std::function<void()> completion,
                         core::UserDefaults* defaults);

private:
    bool m_closing{false};
};

} // namespace help
