/*
 * Turns a clock time into an animated value. valueAt asks sample where the time falls and gets an
 * eased progress with a pass number, or nothing when the animation has no effect then. It passes
 * these to valueFor, where a basic animation blends two endpoints and a keyframe animation blends
 * the two values around the progress.
 */
#include <ui/Animation.h>
#include <ui/BasicAnimation.h>
#include <ui/KeyframeAnimation.h>

#include <algorithm>
#include <cmath>

namespace ui {

Animation::~Animation() = default;

namespace {

// A count of zero or less means one pass; fractions are kept, so 2.5 plays two and a half cycles.
double passes(double repeatCount) {
    return repeatCount > 0 ? repeatCount : 1.0;
}

} // namespace

double Animation::activeDuration() const {
    return effectiveDuration() * (m_autoreverses ? 2.0 : 1.0) * passes(m_repeatCount);
}

double Animation::endTime() const {
    return m_beginTime + activeDuration();
}

// The range is half open: the exact end time already counts as past the end, so without a forward
// fill it gives nothing.
std::optional<Animation::Sample> Animation::sample(double now) const {
    double duration = effectiveDuration();
    double cycle = duration * (m_autoreverses ? 2.0 : 1.0);
    double local = now - m_beginTime;
    double active = activeDuration();
    bool fillsBackwards = m_fillMode == FillMode::Backwards || m_fillMode == FillMode::Both;
    bool fillsForwards = m_fillMode == FillMode::Forwards || m_fillMode == FillMode::Both;

    int iteration = 0;
    double withinCycle = 0;
    // With a backward fill the zeros set above stand, which holds the start of the first pass.
    if (local < 0) {
        if (!fillsBackwards)
            return std::nullopt;
    } else if (local >= active) {
        if (!fillsForwards)
            return std::nullopt;
        // The end of the last (possibly partial) pass.
        iteration = std::max(0, int(std::ceil(passes(m_repeatCount))) - 1);
        // Three passes of 1 s give iteration 2 and a full 1 s within it, so the end value holds
        // instead of wrapping to the start; 2.5 passes hold at 0.5.
        withinCycle = active - iteration * cycle;
    } else {
        iteration = int(std::floor(local / cycle));
        withinCycle = local - iteration * cycle;
    }

    double fraction = withinCycle / duration;
    // The way back mirrors the time before easing: with a duration of 2, time 3 gives (4 - 3) / 2
    // = 0.5, so the same curve is retraced.
    if (m_autoreverses && withinCycle > duration)
        fraction = (2.0 * duration - withinCycle) / duration;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return Sample{m_timingFunction(fraction), iteration};
}

std::optional<AnimationValue> Animation::valueAt(double now, const AnimationValue& underlying) const {
    auto s = sample(now);
    if (!s)
        return std::nullopt;
    return valueFor(s->progress, m_cumulative ? s->iteration : 0, underlying);
}

std::optional<AnimationValue> BasicAnimation::valueFor(double progress, int iteration,
                                                       const AnimationValue& underlying) const {
    AnimationValue from = underlying;
    AnimationValue to = underlying;
    // From and to win over by when all three are set; a missing endpoint falls back to the
    // underlying value. From 10 by 5 runs 10 to 15, by 5 to 20 runs 15 to 20.
    if (m_from && m_to) {
        from = *m_from;
        to = *m_to;
    } else if (m_from && m_by) {
        from = *m_from;
        to = addValues(*m_from, *m_by);
    } else if (m_by && m_to) {
        from = subtractValues(*m_to, *m_by);
        to = *m_to;
    } else if (m_from) {
        from = *m_from;
    } else if (m_to) {
        to = *m_to;
    } else if (m_by) {
        to = addValues(underlying, *m_by);
    }
    // Cumulative passes continue along the same line: pass n runs from
    // from + n·(to − from) to from + (n + 1)·(to − from).
    return interpolate(from, to, progress + iteration);
}

std::optional<AnimationValue> KeyframeAnimation::valueFor(double progress, int iteration,
                                                          const AnimationValue&) const {
    if (m_values.empty())
        return std::nullopt;
    size_t count = m_values.size();
    auto keyTime = [&](size_t i) {
        // Key times count only if there is one per value; otherwise five values fall at 0, 0.25,
        // 0.5, 0.75 and 1.
        if (m_keyTimes.size() == count)
            return m_keyTimes[i];
        return count == 1 ? 0.0 : double(i) / double(count - 1);
    };

    AnimationValue value = m_values.back();
    if (count == 1 || progress <= keyTime(0)) {
        value = m_values.front();
    } else if (progress < keyTime(count - 1)) {
        size_t segment = 0;
        // Stops at the last pair so that segment + 1 stays a valid index. A progress equal to a
        // key time belongs to the segment starting there.
        while (segment + 2 < count && progress >= keyTime(segment + 1))
            ++segment;
        if (m_calculationMode == CalculationMode::Discrete) {
            value = m_values[segment];
        } else {
            double start = keyTime(segment);
            double span = keyTime(segment + 1) - start;
            // Two equal key times would divide by zero; the segment then counts as done.
            double local = span > 0 ? (progress - start) / span : 1.0;
            if (segment < m_timingFunctions.size())
                local = m_timingFunctions[segment](local);
            value = interpolate(m_values[segment], m_values[segment + 1], local);
        }
    }
    if (iteration > 0) {
        // Extrapolates to get iteration times the difference of last and first: values from 0 to
        // 10 in pass 2 add 20.
        auto advance =
            subtractValues(interpolate(m_values.front(), m_values.back(), iteration), m_values.front());
        value = addValues(value, advance);
    }
    return value;
}

} // namespace ui
