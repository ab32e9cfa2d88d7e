#pragma once

#include <ui/TwoTouchGestureRecognizer.h>

namespace ui {

// Recognises two fingers moving apart or together (continuous): begins once
// their distance has changed by a few points; `scale` is the distance over
// the distance when they went down (or when scale was last set). Ends when
// fewer than two fingers remain.
class PinchGestureRecognizer : public TwoTouchGestureRecognizer {
public:
    explicit PinchGestureRecognizer(Action action = {}) : TwoTouchGestureRecognizer(1, std::move(action)) {}

    double scale() const { return value(); }
    // Rebases the gesture: the current distance now gives `scale`.
    void setScale(double scale) { setValue(scale); }

    static constexpr double hysteresis = 8.0;

protected:
    std::optional<Measurement> measure() override;
    void takeReference(bool newPair) override;
    void reset() override;

private:
    double currentDistance() const;

    double m_referenceDistance{0};
};

} // namespace ui
