/*
 * Shows a network status page inside a parent controller and reports the user's choice through two
 * callbacks. show() stores the callbacks before it attaches the page; viewDidLoad() wires the
 * buttons, and updateStatus() then turns status, message and animation name into what is visible.
 * The retry button just calls back and leaves the page up, whereas close() takes the page down
 * first and calls back afterwards.
 */
#include <foundation/NetworkStatusViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ChildPage.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusAnimationView.h>

#include <core/Capitalized.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>

namespace foundation {

std::shared_ptr<NetworkStatusViewController>
NetworkStatusViewController::show(ui::ViewController& parent, TryAgain tryAgain, Complete complete) {
    auto page = ui::make<NetworkStatusViewController>();
    page->tryAgain = std::move(tryAgain);
    page->complete = std::move(complete);
    ChildPage::add(parent, page);
    return page;
}

void NetworkStatusViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    if (tryButton)
        tryButton->addTarget(*this, &NetworkStatusViewController::buttonClick,
                             ui::ControlEvent::TouchUpInside);
    if (closeButton)
        closeButton->addTarget(*this, &NetworkStatusViewController::close, ui::ControlEvent::TouchUpInside);
    updateStatus();
}

void NetworkStatusViewController::updateStatus() {
    // An interface without the outlets shows nothing rather than failing.
    if (!animationView || !tryButton || !messageLabel || !imageView)
        return;
    tryButton->setTitle(core::capitalized(LanguageUtil::stringWithKey("try_again")),
                        ui::ControlState::Normal);
    if (animation)
        animationView->playAnimation(*animation);
    // Retry belongs to Timeout alone, and the still image to any status but Loading. Loading
    // without an animation name therefore shows neither picture, just the message.
    tryButton->setHidden(status != NetworkStatus::Timeout);
    imageView->setHidden(status == NetworkStatus::Loading);
    animationView->setHidden(!(status == NetworkStatus::Loading && animation));
    messageLabel->setText(message.value_or(std::string()));
}

void NetworkStatusViewController::buttonClick() {
    if (tryAgain)
        tryAgain(*this);
}

void NetworkStatusViewController::close() {
    // The parent held the only strong reference: keep the page until its callback has run.
    auto keepAlive = sharedAs<NetworkStatusViewController>();
    // The page has left its parent before complete runs, so the callback can put up something else
    // in its place.
    dismiss(false);
    if (complete)
        complete();
}

void NetworkStatusViewController::dismiss(bool /*animated*/, std::function<void()> completion) {
    auto keepAlive = sharedAs<NetworkStatusViewController>();
    if (parent()) {
        // A child page leaves in order: told of the move, view taken out, then detached. Without a
        // parent there is just the view to remove, and viewIfLoaded() avoids creating one for
        // that.
        willMove(nullptr);
        if (auto view = viewIfLoaded())
            view->removeFromSuperview();
        removeFromParent();
    } else if (auto view = viewIfLoaded()) {
        view->removeFromSuperview();
    }
    if (completion)
        completion();
}

} // namespace foundation
