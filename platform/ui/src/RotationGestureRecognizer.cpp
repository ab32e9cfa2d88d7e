#include <ui/Event.h>
#include <ui/RotationGestureRecognizer.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

double RotationGestureRecognizer::currentAngle() const {
    gfx::Point a = touches()[0]->locationInWindow();
    gfx::Point b = touches()[1]->locationInWindow();
    return std::atan2(b.y - a.y, b.x - a.x);
}

void RotationGestureRecognizer::setRotation(double radians) {
    m_rotation = radians;
    m_baseRotation = radians;
    m_turned = 0;
    m_velocity = 0;
}

void RotationGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
    if (numberOfTouches() >= 2) {
        m_baseRotation = m_rotation;
        m_turned = 0;
        m_lastAngle = currentAngle();
        m_lastTime = event.timestamp();
    }
}

void RotationGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (numberOfTouches() < 2)
        return;
    double angle = currentAngle();
    // Unwrap: accumulate the small step since the last event.
    double step = std::remainder(angle - m_lastAngle, 2 * std::numbers::pi);
    m_lastAngle = angle;
    m_turned += step;
    double rotation = m_baseRotation + m_turned;
    double dt = event.timestamp() - m_lastTime;
    if (dt > 0)
        m_velocity = (rotation - m_rotation) / dt;
    m_lastTime = event.timestamp();
    if (state() == State::Possible) {
        if (std::abs(m_turned) <= hysteresis)
            return;
        m_rotation = rotation;
        setState(State::Began);
    } else {
        m_rotation = rotation;
        setState(State::Changed);
    }
}

void RotationGestureRecognizer::touchesEnded(const TouchSet& ended, const Event&) {
    size_t remaining = numberOfTouches() - std::min(numberOfTouches(), ended.size());
    if (state() == State::Possible) {
        if (remaining == 0)
            setState(State::Failed);
        return;
    }
    if (remaining < 2)
        setState(State::Ended);
}

void RotationGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void RotationGestureRecognizer::reset() {
    m_rotation = 0;
    m_baseRotation = 0;
    m_turned = 0;
    m_velocity = 0;
}

} // namespace ui
