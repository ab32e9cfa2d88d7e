#pragma once

#include <ui/Forward.h>

#include <memory>

namespace ui {

// Supplies the animators of a controller's presentation and dismissal. Held
// weakly by the presented controller; null answers keep the standard
// animation (a slide up from the bottom and back down).
class ViewControllerTransitioningDelegate {
public:
    virtual ~ViewControllerTransitioningDelegate() = default;

    virtual std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForPresented(ViewController& /*presented*/, ViewController& /*presenting*/,
                                    ViewController& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(ViewController& /*dismissed*/) {
        return nullptr;
    }
    // Non-null makes the dismissal interactive (only for animated dismissals).
    virtual std::shared_ptr<ViewControllerInteractiveTransitioning>
    interactionControllerForDismissal(ViewControllerAnimatedTransitioning& /*animator*/) {
        return nullptr;
    }
};

} // namespace ui
