#pragma once

#include <ui/GestureRecognizer.h>

#include <core/Forward.h>

namespace ui {

// Recognises taps (discrete): the required number of fingers goes down and
// lifts without moving more than a few points, the required number of times,
// each tap starting within a short interval of the previous one.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;

    int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_tapsRequired = taps < 1 ? 1 : taps; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches < 1 ? 1 : touches; }

    // Movement (points) that still counts as a tap, and the longest wait for
    // the next tap of a multiple tap (seconds).
    static constexpr double allowableMovement = 10.0;
    static constexpr double maximumTapInterval = 0.35;

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void stopTimer();

    int m_tapsRequired{1};
    int m_touchesRequired{1};
    int m_tapsDone{0};
    size_t m_mostTouches{0};
    gfx::Point m_tapStart;
    gfx::Point m_firstTapLocation;
    std::shared_ptr<core::Timer> m_timer;
};

} // namespace ui
