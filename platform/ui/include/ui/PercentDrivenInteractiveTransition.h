#pragma once

#include <ui/ViewControllerInteractiveTransitioning.h>

#include <memory>

namespace ui {

// Drives an animator's transition from a gesture: update() places the views
// for a progress through the animator's updateInteractiveTransition();
// finish() and cancel() animate the rest of the way (over the matching part
// of the animator's duration) and then complete the transition. Main thread
// only.
class PercentDrivenInteractiveTransition : public ViewControllerInteractiveTransitioning {
public:
    void startInteractiveTransition(const std::shared_ptr<ViewControllerTransitionContext>& context,
                                    ViewControllerAnimatedTransitioning& animator) override;

    // 0...1 (clamped). Ignored when no transition runs.
    void update(double percentComplete);
    void finish();
    void cancel();

    double percentComplete() const { return m_percent; }
    bool isRunning() const { return m_context != nullptr; }

private:
    void settle(bool finishing);

    std::shared_ptr<ViewControllerTransitionContext> m_context;
    ViewControllerAnimatedTransitioning* m_animator{nullptr};
    double m_percent{0};
};

} // namespace ui
