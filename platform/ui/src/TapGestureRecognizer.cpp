/*
 * Recognizes a set number of taps made with a set number of fingers. Each tap runs from the first
 * finger down to the last one up; between taps a timer fails the gesture if the next comes too
 * late. The counters last until reset.
 */
#include <ui/TapGestureRecognizer.h>

#include <core/Timer.h>

#include <cmath>

namespace ui {

namespace {

double distance(gfx::Point a, gfx::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

TapGestureRecognizer::~TapGestureRecognizer() {
    stopTimer();
}

void TapGestureRecognizer::stopTimer() {
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    stopTimer();
    if (numberOfTouches() > size_t(m_touchesRequired)) {
        setState(State::Failed);
        return;
    }
    // True when all fingers down are new ones.
    if (numberOfTouches() == touches.size()) {
        // The first finger of a new tap.
        m_tapStart = centroid(this->touches());
        if (m_tapsDone == 0)
            m_firstTapLocation = m_tapStart;
        else if (distance(m_tapStart, m_firstTapLocation) > 4 * allowableMovement) {
            setState(State::Failed);
            return;
        }
    }
    m_mostTouches = std::max(m_mostTouches, numberOfTouches());
}

void TapGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    // Checked only with the full count down, since lifting a finger shifts the centroid without
    // any movement.
    if (numberOfTouches() == m_mostTouches && distance(centroid(touches()), m_tapStart) > allowableMovement)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet& ended, const Event&) {
    if (ended.size() < numberOfTouches())
        return; // fingers still down
    if (m_mostTouches != size_t(m_touchesRequired)) {
        setState(State::Failed);
        return;
    }
    // The next tap counts its fingers afresh, while m_tapsDone carries on.
    m_mostTouches = 0;
    ++m_tapsDone;
    if (m_tapsDone >= m_tapsRequired) {
        setState(State::Recognized);
        return;
    }
    std::weak_ptr<TapGestureRecognizer> weak = sharedAs<TapGestureRecognizer>();
    // The next touch stops this timer; the weak pointer keeps it from holding the recognizer.
    m_timer = core::Timer::scheduled(maximumTapInterval, false, [weak](core::Timer&) {
        if (auto self = weak.lock()) {
            self->m_timer = nullptr;
            if (self->state() == State::Possible)
                self->setState(State::Failed);
        }
    });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(State::Failed);
}

void TapGestureRecognizer::reset() {
    stopTimer();
    m_tapsDone = 0;
    m_mostTouches = 0;
}

} // namespace ui
