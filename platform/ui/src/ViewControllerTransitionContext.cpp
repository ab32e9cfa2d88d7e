/*
 * Carries what an animator needs for one change between two controllers: the pair, their views and
 * their start and end frames. Interactive calls only note progress and outcome;
 * completeTransition() ends the change and reports it once.
 */
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/ViewControllerTransitionContext.h>

#include <algorithm>

namespace ui {

ViewControllerTransitionContext::ViewControllerTransitionContext(Setup setup) : m_setup(std::move(setup)) {}

std::shared_ptr<ViewController> ViewControllerTransitionContext::viewController(Key key) const {
    return key == Key::From ? m_setup.from : m_setup.to;
}

std::shared_ptr<View> ViewControllerTransitionContext::view(Key key) const {
    auto controller = viewController(key);
    // May load the controller's view, as view() makes it on first request.
    return controller ? controller->view() : nullptr;
}

// Matches by identity; a controller outside the pair gets an empty rectangle.
gfx::Rect ViewControllerTransitionContext::initialFrame(const ViewController& controller) const {
    if (&controller == m_setup.from.get())
        return m_setup.fromInitialFrame;
    if (&controller == m_setup.to.get())
        return m_setup.toInitialFrame;
    return {};
}

gfx::Rect ViewControllerTransitionContext::finalFrame(const ViewController& controller) const {
    if (&controller == m_setup.from.get())
        return m_setup.fromFinalFrame;
    if (&controller == m_setup.to.get())
        return m_setup.toFinalFrame;
    return {};
}

void ViewControllerTransitionContext::updateInteractiveTransition(double percentComplete) {
    // Out-of-range progress is pinned: 1.4 is kept as 1.0 and -0.2 as 0.0.
    m_percent = std::clamp(percentComplete, 0.0, 1.0);
}

void ViewControllerTransitionContext::finishInteractiveTransition() {
    m_cancelled = false;
}

void ViewControllerTransitionContext::cancelInteractiveTransition() {
    m_cancelled = true;
}

void ViewControllerTransitionContext::completeTransition(bool didComplete) {
    if (m_completed)
        return;
    // Set before the callback, so a nested call returns early. The callback runs from a local,
    // which outlives the context if the callback releases it.
    m_completed = true;
    if (auto onComplete = std::move(m_setup.onComplete))
        onComplete(didComplete);
}

} // namespace ui
