#pragma once

#include <ui/NavigationControllerDelegate.h>
#include <ui/ViewControllerAnimatedTransitioning.h>

namespace ui {

// The navigation controller's standard step: the incoming screen slides in
// from the right over the outgoing one, which moves a third of the width to
// the left (a pop runs the same motion backwards).
class NavigationSlideAnimator final : public ViewControllerAnimatedTransitioning {
public:
    using Operation = NavigationControllerDelegate::Operation;

    NavigationSlideAnimator(Operation operation, double duration)
        : m_operation(operation), m_duration(duration) {}

    // How far the screen beneath moves, as a share of the width.
    static constexpr double parallax = 1.0 / 3.0;

    double transitionDuration(const ViewControllerTransitionContext&) const override { return m_duration; }
    void animateTransition(const std::shared_ptr<ViewControllerTransitionContext>& context) override;
    void prepareInteractiveTransition(ViewControllerTransitionContext& context) override;
    void updateInteractiveTransition(ViewControllerTransitionContext& context, double progress) override;

private:
    Operation m_operation;
    double m_duration;
};

} // namespace ui
