/*
 * Holds the part of gesture recognition that concrete gestures share: actions, touch positions and
 * state changes. A requested state goes to the window's touch dispatcher when the view is in a
 * window; otherwise it is committed here and the actions are sent directly. resetState then
 * returns the recognizer to Possible for the next gesture.
 */
#include <ui/Event.h>
#include <ui/GestureRecognizer.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/View.h>
#include <ui/Window.h>

#include "TouchDispatcher.h"

#include <algorithm>

namespace ui {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action)
        m_actions.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
    if (action)
        m_actions.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        // A gesture already under way is cancelled, whereas one still undecided fails, and outside
        // a window failing sends no actions.
        if (m_state == State::Began || m_state == State::Changed)
            setState(State::Cancelled);
        else if (m_state == State::Possible && (!m_touches.empty() || isWaiting()))
            setState(State::Failed);
    }
}

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (other && other.get() != this)
        m_requiredToFail.push_back(other);
}

gfx::Point GestureRecognizer::centroid(const TouchSet& touches) {
    gfx::Point sum;
    for (const auto& touch : touches)
        sum += touch->locationInWindow();
    // Touches at (0, 0) and (10, 20) give (5, 10); an empty set gives the zero point instead of
    // dividing by zero.
    return touches.empty() ? sum : sum / double(touches.size());
}

gfx::Point GestureRecognizer::location(const View* view) const {
    // Once the touches are gone, the last known centroid still answers, so an action can ask for
    // the location after they lift.
    gfx::Point inWindow = m_touches.empty() ? m_lastCentroid : centroid(m_touches);
    return view ? view->convertFrom(inWindow, nullptr) : inWindow;
}

gfx::Point GestureRecognizer::location(size_t touchIndex, const View* view) const {
    if (touchIndex >= m_touches.size())
        return location(view);
    return m_touches[touchIndex]->location(view);
}

bool GestureRecognizer::canPrevent(const GestureRecognizer&) const {
    return true;
}
bool GestureRecognizer::canBePrevented(const GestureRecognizer&) const {
    return true;
}

void GestureRecognizer::setState(State state) {
    Window* window = m_view ? m_view->window() : nullptr;
    if (window) {
        window->touchDispatcher().requestState(*this, state);
        return;
    }
    // Not in a window: nothing to coordinate with.
    if (state == State::Possible || (state == m_state && state != State::Changed))
        return;
    commitState(state);
    if (state != State::Failed)
        sendActions();
}

void GestureRecognizer::commitState(State state) {
    m_state = state;
    m_pendingState = State::Possible;
}

void GestureRecognizer::sendActions() {
    // Keeps the recognizer alive if an action releases it; the loop walks a copy of the list, so
    // an action may add targets.
    auto self = sharedAs<GestureRecognizer>();
    for (auto& action : std::vector(m_actions))
        action(*this);
}

void GestureRecognizer::resetState() {
    m_state = State::Possible;
    m_pendingState = State::Possible;
    m_touches.clear();
    m_gestureTouchIds.clear();
    // Called last, so that an override finds the shared state already cleared.
    reset();
}

} // namespace ui
