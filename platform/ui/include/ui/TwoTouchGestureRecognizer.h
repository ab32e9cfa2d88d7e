#pragma once

#include <ui/GestureRecognizer.h>

#include <optional>

namespace ui {

// What pinch and rotation share: a continuous gesture of two fingers that measures one value from the
// pair (a scale, an angle) against a reference taken when the second finger goes down or when the value
// is set. It begins once the pair has moved past the subclass's hysteresis, changes with every move after
// that, and ends when fewer than two fingers remain; it fails when every finger lifts before it began,
// and a cancelled touch fails or cancels it. The velocity is the value's change per second.
class TwoTouchGestureRecognizer : public GestureRecognizer {
public:
    // Value change per second.
    double velocity() const { return m_velocity; }

protected:
    // `restingValue`: the value before the fingers move and after a reset.
    explicit TwoTouchGestureRecognizer(double restingValue, Action action = {});

    struct Measurement {
        double value{0};
        // The pair has moved far enough from the reference for the gesture to begin.
        bool beyondHysteresis{false};
    };
    // The value the current pair gives, measured from the reference; nothing while it cannot be measured.
    virtual std::optional<Measurement> measure() = 0;
    // Takes the current pair as the new reference. `newPair`: a second finger just went down (rather
    // than the value being set while the fingers rest).
    virtual void takeReference(bool newPair) = 0;

    double value() const { return m_value; }
    // The value at the reference: what the pair measured when the reference was taken.
    double baseValue() const { return m_baseValue; }
    // Rebases the gesture: the current pair now gives `value`.
    void setValue(double value);

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    const double m_restingValue;
    double m_value;
    double m_baseValue;
    double m_velocity{0};
    double m_lastTime{0};
};

} // namespace ui
