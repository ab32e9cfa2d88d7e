#pragma once

#include <ui/ViewControllerAnimatedTransitioning.h>

namespace ui {

// The standard presentation: the presented view slides up from below the
// container into place, and back down when dismissed.
class CoverVerticalAnimator final : public ViewControllerAnimatedTransitioning {
public:
    explicit CoverVerticalAnimator(bool presenting) : m_presenting(presenting) {}

    static constexpr double duration = 0.3;

    double transitionDuration(const ViewControllerTransitionContext&) const override { return duration; }
    void animateTransition(const std::shared_ptr<ViewControllerTransitionContext>& context) override;
    void prepareInteractiveTransition(ViewControllerTransitionContext& context) override;
    void updateInteractiveTransition(ViewControllerTransitionContext& context, double progress) override;

private:
    bool m_presenting;
};

} // namespace ui
