#include <ui/RotationGestureRecognizer.h>
#include <ui/Touch.h>

#include <cmath>
#include <numbers>

namespace ui {

double RotationGestureRecognizer::currentAngle() const {
    gfx::Point a = touches()[0]->locationInWindow();
    gfx::Point b = touches()[1]->locationInWindow();
    return std::atan2(b.y - a.y, b.x - a.x);
}

std::optional<TwoTouchGestureRecognizer::Measurement> RotationGestureRecognizer::measure() {
    double angle = currentAngle();
    // Unwrap: accumulate the small step since the last event.
    double step = std::remainder(angle - m_lastAngle, 2 * std::numbers::pi);
    m_lastAngle = angle;
    m_turned += step;
    return Measurement{baseValue() + m_turned, std::abs(m_turned) > hysteresis};
}

void RotationGestureRecognizer::takeReference(bool newPair) {
    m_turned = 0;
    // Setting the rotation keeps the last angle seen: movement not yet measured still counts.
    if (newPair)
        m_lastAngle = currentAngle();
}

void RotationGestureRecognizer::reset() {
    TwoTouchGestureRecognizer::reset();
    m_turned = 0;
}

} // namespace ui
