#pragma once

#include <functional>
#include <memory>

namespace ui {

class ViewControllerAnimatedTransitioning;
class ViewControllerInteractiveTransitioning;
class ViewControllerTransitionContext;

// Starts a controller transition the one way navigation and presentation share: handed to `interaction`
// when there is one (the context turns interactive), else run by `animator` when the context is
// animated, else at once: `atOnce` puts the views in their final state and the transition completes.
void runTransition(const std::shared_ptr<ViewControllerTransitionContext>& context,
                   ViewControllerAnimatedTransitioning& animator,
                   const std::shared_ptr<ViewControllerInteractiveTransitioning>& interaction,
                   const std::function<void()>& atOnce = {});

} // namespace ui
