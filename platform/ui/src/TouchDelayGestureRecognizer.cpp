/*
 * Holds new touches back from a view for a delay by staying undecided, then fails to release them.
 * It never recognises a gesture: the timer, the last finger lifting and a cancellation all lead to
 * Failed.
 */
#include <ui/TouchDelayGestureRecognizer.h>

#include <core/Timer.h>

namespace ui {

TouchDelayGestureRecognizer::TouchDelayGestureRecognizer(double delay) : m_delay(delay) {
    setDelaysTouchesBegan(true);
    setDelaysTouchesEnded(false);
    setCancelsTouchesInView(false);
}

TouchDelayGestureRecognizer::~TouchDelayGestureRecognizer() {
    stopTimer();
}

void TouchDelayGestureRecognizer::stopTimer() {
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void TouchDelayGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    // Further fingers join the running delay and don't restart it.
    if (m_timer)
        return;
    std::weak_ptr<TouchDelayGestureRecognizer> weak = sharedAs<TouchDelayGestureRecognizer>();
    m_timer = core::Timer::scheduled(m_delay, false, [weak](core::Timer&) {
        if (auto self = weak.lock()) {
            // Cleared first, so that a reset() caused by the state change finds no timer to stop.
            self->m_timer = nullptr;
            self->setState(State::Failed);
        }
    });
}

void TouchDelayGestureRecognizer::touchesEnded(const TouchSet& ended, const Event&) {
    // With two fingers down and one lifting, 1 < 2 and the delay goes on.
    if (ended.size() >= numberOfTouches()) {
        stopTimer();
        setState(State::Failed);
    }
}

void TouchDelayGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    stopTimer();
    setState(State::Failed);
}

void TouchDelayGestureRecognizer::reset() {
    stopTimer();
}

} // namespace ui
