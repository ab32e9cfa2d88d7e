/*
 * Supplies a new push-style animator for each dismissal, so transitions share no animator state.
 */
#include <foundation/PushDismissTransitioningDelegate.h>

#include <foundation/PushDismissAnimationController.h>

namespace foundation {

std::shared_ptr<ui::ViewControllerAnimatedTransitioning>
PushDismissTransitioningDelegate::animationControllerForDismissed(ui::ViewController&) {
    return std::make_shared<PushDismissAnimationController>();
}

} // namespace foundation
