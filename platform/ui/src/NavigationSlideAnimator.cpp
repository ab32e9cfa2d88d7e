/*
 * Moves two screens sideways for a push or a pop by deriving both frames from one progress value
 * between 0 and 1. Preparation puts the incoming view into the container and applies progress 0.
 * Each update works from the context's initial and final frames rather than the current ones, so
 * calls do not add up and progress may run back and forth. The timed run shares both steps and
 * jumps to progress 1 inside an animation block.
 */
#include "NavigationSlideAnimator.h"

#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/ViewControllerTransitionContext.h>

namespace ui {

void NavigationSlideAnimator::prepareInteractiveTransition(ViewControllerTransitionContext& context) {
    using Key = ViewControllerTransitionContext::Key;
    auto& container = context.containerView();
    auto from = context.view(Key::From);
    auto to = context.view(Key::To);
    View::performWithoutAnimation([&] {
        to->setFrame(context.finalFrame(*context.viewController(Key::To)));
        // Inserting next to the outgoing view needs that view to be a direct child of the
        // container already, hence the check.
        if (m_operation == Operation::Pop && from->superview() == &container)
            container.insertSubview(to, *from, false);
        else
            container.addSubview(to);
        to->layoutIfNeeded();
        updateInteractiveTransition(context, 0);
    });
}

void NavigationSlideAnimator::updateInteractiveTransition(ViewControllerTransitionContext& context,
                                                          double progress) {
    using Key = ViewControllerTransitionContext::Key;
    auto from = context.view(Key::From);
    auto to = context.view(Key::To);
    gfx::Rect fromFrame = context.initialFrame(*context.viewController(Key::From));
    gfx::Rect toFrame = context.finalFrame(*context.viewController(Key::To));
    // With a width of 300 and progress 0.25, a push puts the top screen at 225 and the lower one
    // at -25; a pop puts them at 75 and -75.
    double width = context.containerView().bounds().width();
    // The screen on top travels a whole width, the one beneath a third of it.
    double topShift = m_operation == Operation::Pop ? width * progress : width * (1 - progress);
    double underShift =
        m_operation == Operation::Pop ? -width * parallax * (1 - progress) : -width * parallax * progress;
    if (m_operation == Operation::Pop) {
        from->setFrame(fromFrame.offsetBy(topShift, 0));
        to->setFrame(toFrame.offsetBy(underShift, 0));
    } else {
        to->setFrame(toFrame.offsetBy(topShift, 0));
        from->setFrame(fromFrame.offsetBy(underShift, 0));
    }
}

void NavigationSlideAnimator::animateTransition(
    const std::shared_ptr<ViewControllerTransitionContext>& context) {
    prepareInteractiveTransition(*context);
    // The completion holds its own shared pointer, so the context lives until the animation has
    // reported back.
    View::animate(
        m_duration, 0, View::AnimationOptions{View::AnimationCurve::EaseInOut},
        [&] { updateInteractiveTransition(*context, 1); },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

} // namespace ui
