#pragma once

#include <ui/Forward.h>

#include <memory>

namespace ui {

// Animates the views of a presentation, a dismissal or a navigation step.
// animateTransition() puts the to-view into the context's container view,
// animates, and calls completeTransition() on the context when done (with
// !transitionWasCancelled()). Animators that can be driven by a finger (a
// PercentDrivenInteractiveTransition) also place the views for any progress.
class ViewControllerAnimatedTransitioning {
public:
    virtual ~ViewControllerAnimatedTransitioning() = default;

    // Seconds.
    virtual double transitionDuration(const ViewControllerTransitionContext& context) const = 0;
    virtual void animateTransition(const std::shared_ptr<ViewControllerTransitionContext>& context) = 0;
    // After the transition has completed or been cancelled.
    virtual void animationEnded(bool /*transitionCompleted*/) {}

    // Interactive driving: prepare adds the views in their start positions;
    // update places them for `progress` (0 = start, 1 = end) and is also
    // called inside an animation block to finish or cancel. The defaults do
    // nothing, so an animator without them jumps at the end.
    virtual void prepareInteractiveTransition(ViewControllerTransitionContext& /*context*/) {}
    virtual void updateInteractiveTransition(ViewControllerTransitionContext& /*context*/,
                                             double /*progress*/) {}
};

} // namespace ui
