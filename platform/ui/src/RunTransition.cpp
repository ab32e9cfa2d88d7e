/*
 * Picks one of three ways to run a transition, an interaction taking precedence over the context's
 * animated flag.
 */
#include "RunTransition.h"

#include <ui/ViewControllerAnimatedTransitioning.h>
#include <ui/ViewControllerInteractiveTransitioning.h>
#include <ui/ViewControllerTransitionContext.h>

namespace ui {

void runTransition(const std::shared_ptr<ViewControllerTransitionContext>& context,
                   ViewControllerAnimatedTransitioning& animator,
                   const std::shared_ptr<ViewControllerInteractiveTransitioning>& interaction,
                   const std::function<void()>& atOnce) {
    if (interaction) {
        context->setInteractive(true);
        interaction->startInteractiveTransition(context, animator);
    } else if (context->isAnimated()) {
        animator.animateTransition(context);
    } else {
        if (atOnce)
            atOnce();
        // Only this branch completes the transition itself; `atOnce` may be empty, and when given
        // it runs before completion is signalled.
        context->completeTransition(true);
    }
}

} // namespace ui
