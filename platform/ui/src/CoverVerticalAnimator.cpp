/*
 * Slides a view vertically by the container's height. Preparation places an arriving view below
 * its final frame, updating turns a progress value into a position, and animateTransition runs
 * both, jumping to progress 1 inside an animation block so that the block covers the whole
 * distance.
 */
#include "CoverVerticalAnimator.h"

#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/ViewControllerTransitionContext.h>

namespace ui {

void CoverVerticalAnimator::prepareInteractiveTransition(ViewControllerTransitionContext& context) {
    using Key = ViewControllerTransitionContext::Key;
    auto moving = context.view(m_presenting ? Key::To : Key::From);
    if (m_presenting) {
        gfx::Rect below = context.finalFrame(*context.viewController(Key::To));
        below.origin.y += context.containerView().bounds().height();
        // Set outside any animation, so that the view starts below the container at once instead
        // of travelling there.
        View::performWithoutAnimation([&] { moving->setFrame(below); });
        context.containerView().addSubview(moving);
        moving->layoutIfNeeded();
    }
}

void CoverVerticalAnimator::updateInteractiveTransition(ViewControllerTransitionContext& context,
                                                        double progress) {
    using Key = ViewControllerTransitionContext::Key;
    double drop = context.containerView().bounds().height();
    if (m_presenting) {
        gfx::Rect frame = context.finalFrame(*context.viewController(Key::To));
        // In a container 800 high, progress 0.25 puts the arriving view 600 below its final frame,
        // and a departing one 200 below its initial frame.
        frame.origin.y += drop * (1 - progress);
        context.view(Key::To)->setFrame(frame);
    } else {
        gfx::Rect frame = context.initialFrame(*context.viewController(Key::From));
        frame.origin.y += drop * progress;
        context.view(Key::From)->setFrame(frame);
    }
}

void CoverVerticalAnimator::animateTransition(
    const std::shared_ptr<ViewControllerTransitionContext>& context) {
    prepareInteractiveTransition(*context);
    // The completion block holds the context by value, which keeps it alive until the slide ends.
    View::animate(
        duration, 0, View::AnimationOptions{View::AnimationCurve::EaseOut},
        [&] { updateInteractiveTransition(*context, 1); },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

} // namespace ui
