#pragma once

#include <ui/TwoTouchGestureRecognizer.h>

namespace ui {

// Recognises two fingers turning about each other (continuous): begins once
// the line between them has turned by a few degrees; `rotation` is the angle
// turned in radians (positive clockwise on screen) since they went down (or
// since rotation was last set). Ends when fewer than two fingers remain.
// The velocity is in radians per second.
class RotationGestureRecognizer : public TwoTouchGestureRecognizer {
public:
    explicit RotationGestureRecognizer(Action action = {})
        : TwoTouchGestureRecognizer(0, std::move(action)) {}

    double rotation() const { return value(); }
    void setRotation(double radians) { setValue(radians); }

    static constexpr double hysteresis = 0.0873; // 5 degrees

protected:
    std::optional<Measurement> measure() override;
    void takeReference(bool newPair) override;
    void reset() override;

private:
    double currentAngle() const;

    double m_lastAngle{0};
    // Turned since the reference, unwrapped.
    double m_turned{0};
};

} // namespace ui
