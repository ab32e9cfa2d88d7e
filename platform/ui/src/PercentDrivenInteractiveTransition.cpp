/*
 * Lets a caller drive a view controller transition by hand. Starting stores the context and
 * animator and shows progress 0, updates apply a clamped fraction at once, and finishing or
 * cancelling animates the rest before completing the context. A set m_context marks a running
 * transition; without it, updates and endings do nothing.
 */
#include <ui/PercentDrivenInteractiveTransition.h>
#include <ui/View.h>
#include <ui/ViewControllerAnimatedTransitioning.h>
#include <ui/ViewControllerTransitionContext.h>

#include <algorithm>
#include <utility>

namespace ui {

void PercentDrivenInteractiveTransition::startInteractiveTransition(
    const std::shared_ptr<ViewControllerTransitionContext>& context,
    ViewControllerAnimatedTransitioning& animator) {
    m_context = context;
    m_animator = &animator;
    m_percent = 0;
    m_context->setInteractive(true);
    animator.prepareInteractiveTransition(*context);
    View::performWithoutAnimation([&] { animator.updateInteractiveTransition(*context, 0); });
}

void PercentDrivenInteractiveTransition::update(double percentComplete) {
    if (!m_context)
        return;
    m_percent = std::clamp(percentComplete, 0.0, 1.0);
    m_context->updateInteractiveTransition(m_percent);
    View::performWithoutAnimation([&] { m_animator->updateInteractiveTransition(*m_context, m_percent); });
}

void PercentDrivenInteractiveTransition::finish() {
    settle(true);
}

void PercentDrivenInteractiveTransition::cancel() {
    settle(false);
}

void PercentDrivenInteractiveTransition::settle(bool finishing) {
    if (!m_context)
        return;
    // The animator stays alive with its transition, which owns it until the
    // context completes; the context is handed to the completion.
    auto context = std::move(m_context);
    auto* animator = std::exchange(m_animator, nullptr);
    if (finishing)
        context->finishInteractiveTransition();
    else
        context->cancelInteractiveTransition();
    double target = finishing ? 1.0 : 0.0;
    // Only the distance left is timed: at 0.7 of a 0.5 second transition, finishing takes 0.15
    // seconds and cancelling 0.35.
    double remaining = finishing ? 1 - m_percent : m_percent;
    double duration = animator->transitionDuration(*context) * remaining;
    View::animate(
        duration, 0, View::AnimationOptions{View::AnimationCurve::EaseOut},
        [&] { animator->updateInteractiveTransition(*context, target); },
        [context, finishing](bool) { context->completeTransition(finishing); });
}

} // namespace ui
