#pragma once

#include <ui/GestureRecognizer.h>

#include <core/Forward.h>

namespace ui {

// Recognises a press held still (continuous): begins once the required
// fingers have been down for the minimum duration without moving more than
// the allowable movement, changes as they move, ends when one lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = seconds; }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches < 1 ? 1 : touches; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void stopTimer();

    double m_minimumPressDuration{0.5};
    double m_allowableMovement{10.0};
    int m_touchesRequired{1};
    gfx::Point m_start;
    std::shared_ptr<core::Timer> m_timer;
};

} // namespace ui
