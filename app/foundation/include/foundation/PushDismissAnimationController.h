#pragma once

#include <ui/ViewControllerAnimatedTransitioning.h>

#include <memory>

namespace foundation {

// Dismisses a presented screen the way a push looks: the screen underneath slides in from the right
// while the dismissed one moves a quarter of the width to the left, in 0.25 s with an ease-out curve.
// A context without both views is completed at once. Main thread only.
class PushDismissAnimationController final : public ui::ViewControllerAnimatedTransitioning {
public:
    static constexpr double kDuration = 0.25;

    double transitionDuration(const ui::ViewControllerTransitionContext& context) const override;
    void animateTransition(const std::shared_ptr<ui::ViewControllerTransitionContext>& context) override;
};

} // namespace foundation
