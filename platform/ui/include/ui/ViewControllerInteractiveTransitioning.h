#pragma once

#include <ui/Forward.h>

#include <memory>

namespace ui {

// Drives a transition by hand (a finger) instead of a timed animation. It
// calls the context's updateInteractiveTransition() as the gesture moves and
// finally finishInteractiveTransition() or cancelInteractiveTransition(),
// followed by completeTransition().
class ViewControllerInteractiveTransitioning {
public:
    virtual ~ViewControllerInteractiveTransitioning() = default;

    virtual void startInteractiveTransition(const std::shared_ptr<ViewControllerTransitionContext>& context,
                                            ViewControllerAnimatedTransitioning& animator) = 0;
};

} // namespace ui
