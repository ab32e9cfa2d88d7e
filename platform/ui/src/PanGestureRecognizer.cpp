/*
 * Recognises a drag by following the centroid of the touches. Each move adds the centroid's step
 * to a translation kept in window space and records a timed sample, from which velocity is worked
 * out. Whenever a finger lands or lifts while tracking goes on, the centroid is taken anew, so its
 * jump does not count as movement. Conversion to a view's space happens only when a caller reads
 * or sets a value.
 */
#include <ui/Event.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/View.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A window-space vector in `view`'s space (the linear part of the map only).
gfx::Point vectorIn(const View* view, gfx::Point vector) {
    if (!view)
        return vector;
    // Subtracting the mapped origin cancels the offset between the spaces, leaving just scale and
    // rotation to act on the vector.
    return view->convertFrom(vector, nullptr) - view->convertFrom(gfx::Point{}, nullptr);
}

gfx::Point vectorFrom(const View* view, gfx::Point vector) {
    if (!view)
        return vector;
    return view->convert(vector, nullptr) - view->convert(gfx::Point{}, nullptr);
}

constexpr double velocityWindow = 0.1;

} // namespace

gfx::Point PanGestureRecognizer::translation(const View* view) const {
    return vectorIn(view, m_translation);
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view) {
    m_translation = vectorFrom(view, translation);
    // Samples hold running translations, so keeping the old ones would make this jump look like
    // speed.
    m_samples.clear();
}

gfx::Point PanGestureRecognizer::velocity(const View* view) const {
    if (m_samples.size() < 2)
        return {};
    const Sample& last = m_samples.back();
    const Sample& first = m_samples.front();
    double dt = last.time - first.time;
    if (dt <= 0)
        return {};
    return vectorIn(view, (last.translation - first.translation) / dt);
}

void PanGestureRecognizer::record(double time) {
    m_samples.push_back({time, m_translation});
    // Two samples stay even when they are old. With times 0, 0.05 and 0.2 only the first goes,
    // leaving a pair to compute velocity from.
    while (m_samples.size() > 2 && m_samples.front().time < time - velocityWindow)
        m_samples.pop_front();
}

void PanGestureRecognizer::rebase(const TouchSet& remaining) {
    m_lastCentroid = centroid(remaining);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& added, const Event& event) {
    // Too many fingers fail the gesture only before it has begun; later ones merely shift the
    // centroid.
    if (state() == State::Possible && numberOfTouches() > size_t(m_maximumTouches)) {
        setState(State::Failed);
        return;
    }
    rebase(touches());
    // This holds when all current touches are new, giving velocity its starting sample.
    if (numberOfTouches() == added.size())
        record(event.timestamp());
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    gfx::Point now = centroid(touches());
    m_translation += now - m_lastCentroid;
    m_lastCentroid = now;
    record(event.timestamp());
    if (state() == State::Possible) {
        size_t count = numberOfTouches();
        if (count < size_t(m_minimumTouches) || count > size_t(m_maximumTouches))
            return;
        if (std::hypot(m_translation.x, m_translation.y) > hysteresis)
            setState(State::Began);
    } else {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& ended, const Event& event) {
    TouchSet remaining;
    for (const auto& touch : touches()) {
        if (std::find(ended.begin(), ended.end(), touch) == ended.end())
            remaining.push_back(touch);
    }
    // The translation is unchanged here, so resting before the lift lengthens the time span and
    // lowers the velocity.
    record(event.timestamp());
    if (state() == State::Possible) {
        if (remaining.empty())
            setState(State::Failed);
        else
            rebase(remaining);
        return;
    }
    if (remaining.size() < size_t(m_minimumTouches))
        setState(State::Ended);
    else
        rebase(remaining);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void PanGestureRecognizer::reset() {
    m_translation = {};
    m_samples.clear();
}

} // namespace ui
