#pragma once

#include <ui/ViewControllerTransitioningDelegate.h>

namespace foundation {

// Makes a presented screen's dismissal look like a push (PushDismissAnimationController); its
// presentation keeps the standard animation. Install it on the controller being dismissed right before
// dismissing it with animation; the owner keeps it alive (controllers hold it weakly).
class PushDismissTransitioningDelegate final : public ui::ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(ui::ViewController& dismissed) override;
};

} // namespace foundation
