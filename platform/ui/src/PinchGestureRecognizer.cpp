/*
 * Measures a pinch as the base value times the ratio of the present finger distance to a reference
 * distance.
 */
#include <ui/PinchGestureRecognizer.h>
#include <ui/Touch.h>

#include <cmath>

namespace ui {

double PinchGestureRecognizer::currentDistance() const {
    // Zero also stands for "no reference", which makes measure() return nothing.
    if (numberOfTouches() < 2)
        return 0;
    gfx::Point a = touches()[0]->locationInWindow();
    gfx::Point b = touches()[1]->locationInWindow();
    return std::hypot(a.x - b.x, a.y - b.y);
}

std::optional<TwoTouchGestureRecognizer::Measurement> PinchGestureRecognizer::measure() {
    if (m_referenceDistance <= 0)
        return std::nullopt;
    double distance = currentDistance();
    // With base value 1 and a reference of 100, a distance of 150 gives 1.5. The flag tests the
    // change in distance, 50, in either direction.
    return Measurement{baseValue() * distance / m_referenceDistance,
                       std::abs(distance - m_referenceDistance) > hysteresis};
}

void PinchGestureRecognizer::takeReference(bool) {
    m_referenceDistance = currentDistance();
}

void PinchGestureRecognizer::reset() {
    TwoTouchGestureRecognizer::reset();
    m_referenceDistance = 0;
}

} // namespace ui
