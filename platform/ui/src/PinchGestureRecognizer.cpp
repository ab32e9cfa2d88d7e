#include <ui/Event.h>
#include <ui/PinchGestureRecognizer.h>

#include <algorithm>
#include <cmath>

namespace ui {

double PinchGestureRecognizer::currentDistance() const {
    if (numberOfTouches() < 2)
        return 0;
    gfx::Point a = touches()[0]->locationInWindow();
    gfx::Point b = touches()[1]->locationInWindow();
    return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::setScale(double scale) {
    m_scale = scale;
    m_baseScale = scale;
    m_referenceDistance = currentDistance();
    m_velocity = 0;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
    if (numberOfTouches() >= 2) {
        // (Re)start measuring from the current pair.
        m_baseScale = m_scale;
        m_referenceDistance = currentDistance();
        m_lastTime = event.timestamp();
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (numberOfTouches() < 2 || m_referenceDistance <= 0)
        return;
    double distance = currentDistance();
    double scale = m_baseScale * distance / m_referenceDistance;
    double dt = event.timestamp() - m_lastTime;
    if (dt > 0)
        m_velocity = (scale - m_scale) / dt;
    m_lastTime = event.timestamp();
    if (state() == State::Possible) {
        if (std::abs(distance - m_referenceDistance) <= hysteresis)
            return;
        m_scale = scale;
        setState(State::Began);
    } else {
        m_scale = scale;
        setState(State::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& ended, const Event&) {
    size_t remaining = numberOfTouches() - std::min(numberOfTouches(), ended.size());
    if (state() == State::Possible) {
        if (remaining == 0)
            setState(State::Failed);
        return;
    }
    if (remaining < 2)
        setState(State::Ended);
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void PinchGestureRecognizer::reset() {
    m_scale = 1;
    m_baseScale = 1;
    m_referenceDistance = 0;
    m_velocity = 0;
}

} // namespace ui
