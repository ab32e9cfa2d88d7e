/*
 * Recognizes a press held for a minimum time by running a one-shot timer from the moment enough
 * fingers are down. Too many fingers, too much movement or an early lift fails the gesture while
 * it is still possible; after the timer has fired, moves are reported as changes.
 */
#include <ui/LongPressGestureRecognizer.h>

#include <core/Timer.h>

#include <cmath>

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    stopTimer();
}

void LongPressGestureRecognizer::stopTimer() {
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    if (state() != State::Possible)
        return;
    if (numberOfTouches() > size_t(m_touchesRequired)) {
        stopTimer();
        setState(State::Failed);
        return;
    }
    if (numberOfTouches() < size_t(m_touchesRequired))
        return;
    // Movement is measured from the centre of all fingers once the last one needed has landed.
    m_start = centroid(touches());
    stopTimer();
    // The weak pointer keeps a pending timer from prolonging the recognizer's life.
    std::weak_ptr<LongPressGestureRecognizer> weak = sharedAs<LongPressGestureRecognizer>();
    m_timer = core::Timer::scheduled(m_minimumPressDuration, false, [weak](core::Timer&) {
        if (auto self = weak.lock()) {
            self->m_timer = nullptr;
            if (self->state() == State::Possible)
                self->setState(State::Began);
        }
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    if (state() == State::Possible) {
        gfx::Point now = centroid(touches());
        // A shift of 6 across and 8 down counts as 10, and fails only if the allowance is below
        // that.
        if (std::hypot(now.x - m_start.x, now.y - m_start.y) > m_allowableMovement) {
            stopTimer();
            setState(State::Failed);
        }
    } else {
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    stopTimer();
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    stopTimer();
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void LongPressGestureRecognizer::reset() {
    stopTimer();
}

} // namespace ui
