/*
 * Decides when the swipe-back gesture may start. viewDidLoad makes the controller the gesture's
 * delegate, and the two gesture methods then answer for it.
 */
#include <foundation/BaseNavigationController.h>

#include <foundation/PopByGestureRecognizerDelegate.h>

#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/Slider.h>
#include <ui/Touch.h>
#include <ui/ViewControllerTransitionContext.h>

namespace foundation {

void BaseNavigationController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    if (const auto& gesture = interactivePopGestureRecognizer())
        gesture->setDelegate(weakAs<BaseNavigationController>());
}

bool BaseNavigationController::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
    const auto& stack = viewControllers();
    if (!stack.empty()) {
        // A top screen implementing PopByGestureRecognizerDelegate decides alone; the stack and
        // transition checks below are not reached.
        if (auto* screen = dynamic_cast<PopByGestureRecognizerDelegate*>(stack.back().get()))
            return screen->canPopByGestureRecognizer();
    }
    if (&recognizer == interactivePopGestureRecognizer().get()) {
        // With fewer than two controllers there is nothing to go back to.
        if (stack.size() < 2)
            return false;
        if (auto* visible = visibleViewController(); visible && visible == stack.front().get())
            return false;
    }
    // Refuses to begin a gesture while an animated transition is running, so that a second pop
    // cannot overlap it.
    if (const auto& transition = transitionCoordinator(); transition && transition->isAnimated())
        return false;
    return true;
}

bool BaseNavigationController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                   const ui::Touch& touch) {
    // Touches on a slider are left to the slider, so dragging its knob does not also pop the
    // screen.
    return dynamic_cast<ui::Slider*>(touch.view()) == nullptr;
}

} // namespace foundation
