#pragma once

#include <ui/Forward.h>

#include <memory>

namespace ui {

// Hears about a navigation controller's steps and may supply their
// animators. Held weakly; every method has a default (the standard slide).
class NavigationControllerDelegate {
public:
    enum class Operation { None, Push, Pop };

    virtual ~NavigationControllerDelegate() = default;

    // Before and after `controller` becomes the top controller.
    virtual void willShow(NavigationController&, ViewController& /*controller*/, bool /*animated*/) {}
    virtual void didShow(NavigationController&, ViewController& /*controller*/, bool /*animated*/) {}

    virtual std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationController(NavigationController&, Operation, ViewController& /*from*/, ViewController& /*to*/) {
        return nullptr;
    }
    // Non-null makes an animated step interactive.
    virtual std::shared_ptr<ViewControllerInteractiveTransitioning>
    interactionController(NavigationController&, ViewControllerAnimatedTransitioning& /*animator*/) {
        return nullptr;
    }
};

} // namespace ui
