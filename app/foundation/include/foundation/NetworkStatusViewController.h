#pragma once

#include <foundation/BaseController.h>
#include <foundation/NetworkStatus.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
}

namespace foundation {

class BaseButton;
class BaseLabel;
class NetworkStatusAnimationView;

// A child page that a screen lays over its whole view while a server job runs or after it failed. It
// shows what its owner last set and decides nothing: the owner sets `status`, `message` (already
// localised) and `animation`, then calls updateStatus() once the view is loaded (before that,
// viewDidLoad() applies them). Nothing but its parent holds it: owners keep it weakly and capture
// themselves weakly in its callbacks. Its views come from the interface "NetworkStatusViewController".
// Main thread only.
class NetworkStatusViewController : public BaseController {
public:
    using TryAgain = std::function<void(NetworkStatusViewController& page)>;
    using Complete = std::function<void()>;

    // Makes a page with the callbacks, loads its view (loading, no message, no animation), lays it over
    // the whole of `parent`'s view as its topmost subview and makes it a child of `parent`. No animation.
    static std::shared_ptr<NetworkStatusViewController> show(ui::ViewController& parent, TryAgain tryAgain,
                                                             Complete complete);

    // Run by the try-again button, with this page; the page stays.
    TryAgain tryAgain;
    // Run after the user closed the page, once it has left its parent.
    Complete complete;

    NetworkStatus status{NetworkStatus::Loading};
    std::optional<std::string> message;
    // The name of an animation of the "Network" folder.
    std::optional<std::string> animation;

    // Outlets.
    std::shared_ptr<NetworkStatusAnimationView> animationView;
    std::shared_ptr<BaseButton> tryButton;
    std::shared_ptr<BaseLabel> messageLabel;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<BaseButton> closeButton;

    // The try-again and close controls' actions.
    void buttonClick();
    void close();
    // Shows the fields; needs the loaded view.
    void updateStatus();

    // Takes the page away at once, without animation: its view leaves the parent's, the page leaves the
    // parent. The parent's own presentation is untouched. `completion` runs at once.
    void dismiss(bool animated, std::function<void()> completion = {}) override;

protected:
    void viewDidLoad() override;
};

} // namespace foundation
