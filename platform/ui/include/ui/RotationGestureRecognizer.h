#pragma once

#include <ui/GestureRecognizer.h>

namespace ui {

// Recognises two fingers turning about each other (continuous): begins once
// the line between them has turned by a few degrees; `rotation` is the angle
// turned in radians (positive clockwise on screen) since they went down (or
// since rotation was last set). Ends when fewer than two fingers remain.
class RotationGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    double rotation() const { return m_rotation; }
    void setRotation(double radians);
    // Radians per second.
    double velocity() const { return m_velocity; }

    static constexpr double hysteresis = 0.0873; // 5 degrees

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double currentAngle() const;

    double m_rotation{0};
    double m_baseRotation{0};
    double m_referenceAngle{0};
    double m_lastAngle{0};
    double m_turned{0};
    double m_velocity{0};
    double m_lastTime{0};
};

} // namespace ui
