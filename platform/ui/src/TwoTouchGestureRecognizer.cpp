/*
 * Turns the movement of two touches into one value with a velocity. A second touch takes a
 * reference, moves are measured against it, and the state goes from Possible through Began and
 * Changed to Ended when fewer than two touches remain.
 */
#include <ui/Event.h>
#include <ui/TwoTouchGestureRecognizer.h>

#include <algorithm>

namespace ui {

TwoTouchGestureRecognizer::TwoTouchGestureRecognizer(double restingValue, Action action)
    : GestureRecognizer(std::move(action)), m_restingValue(restingValue), m_value(restingValue),
      m_baseValue(restingValue) {}

void TwoTouchGestureRecognizer::setValue(double value) {
    m_value = value;
    m_baseValue = value;
    takeReference(false);
    m_velocity = 0;
}

void TwoTouchGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
    if (numberOfTouches() >= 2) {
        // (Re)start measuring from the current pair.
        m_baseValue = m_value;
        takeReference(true);
        m_lastTime = event.timestamp();
    }
}

void TwoTouchGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (numberOfTouches() < 2)
        return;
    auto measured = measure();
    if (!measured)
        return;
    double dt = event.timestamp() - m_lastTime;
    // Must run before m_value is overwritten: going from 1.0 to 1.2 in 0.1 gives 2. Events with
    // equal timestamps keep the last velocity instead of dividing by zero.
    if (dt > 0)
        m_velocity = (measured->value - m_value) / dt;
    m_lastTime = event.timestamp();
    if (state() == State::Possible) {
        if (!measured->beyondHysteresis)
            return;
        m_value = measured->value;
        setState(State::Began);
    } else {
        m_value = measured->value;
        setState(State::Changed);
    }
}

void TwoTouchGestureRecognizer::touchesEnded(const TouchSet& ended, const Event&) {
    // The count still includes the touches now ending; the min keeps the unsigned subtraction from
    // wrapping. While Possible, one remaining finger keeps the gesture open.
    size_t remaining = numberOfTouches() - std::min(numberOfTouches(), ended.size());
    if (state() == State::Possible) {
        if (remaining == 0)
            setState(State::Failed);
        return;
    }
    if (remaining < 2)
        setState(State::Ended);
}

void TwoTouchGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void TwoTouchGestureRecognizer::reset() {
    m_value = m_restingValue;
    m_baseValue = m_restingValue;
    m_velocity = 0;
}

} // namespace ui
