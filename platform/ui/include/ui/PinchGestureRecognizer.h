#pragma once

#include <ui/GestureRecognizer.h>

namespace ui {

// Recognises two fingers moving apart or together (continuous): begins once
// their distance has changed by a few points; `scale` is the distance over
// the distance when they went down (or when scale was last set). Ends when
// fewer than two fingers remain.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    double scale() const { return m_scale; }
    // Rebases the gesture: the current distance now gives `scale`.
    void setScale(double scale);
    // Scale change per second.
    double velocity() const { return m_velocity; }

    static constexpr double hysteresis = 8.0;

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double currentDistance() const;

    double m_scale{1};
    double m_baseScale{1};
    double m_referenceDistance{0};
    double m_velocity{0};
    double m_lastTime{0};
};

} // namespace ui
