#pragma once

#include <ui/FillMode.h>
#include <ui/LayerState.h>
#include <ui/TimingFunction.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// A timed change of one layer property's presentation value. Animations are
// copied when added to a layer, so changing one afterwards affects nothing
// already running. Times are seconds on the run loop's clock.
class Animation {
public:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    explicit Animation(std::string keyPath) : m_keyPath(std::move(keyPath)) {}
    virtual ~Animation();

    virtual std::shared_ptr<Animation> clone() const = 0;

    const std::string& keyPath() const { return m_keyPath; }

    // Clock time at which the animation starts; 0 means "when added".
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double time) { m_beginTime = time; }
    // One pass, in seconds; 0 gives the default of a quarter second.
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    double effectiveDuration() const { return m_duration > 0 ? m_duration : 0.25; }
    // Passes to play; 0 plays once, `infinity` forever. May be fractional.
    double repeatCount() const { return m_repeatCount; }
    void setRepeatCount(double count) { m_repeatCount = count; }
    // Each pass plays forwards and then backwards.
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool autoreverses) { m_autoreverses = autoreverses; }
    // Each pass starts where the previous one ended.
    bool isCumulative() const { return m_cumulative; }
    void setCumulative(bool cumulative) { m_cumulative = cumulative; }
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode) { m_fillMode = mode; }
    // Whether the layer drops the animation once it has finished.
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }
    const TimingFunction& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(TimingFunction function) { m_timingFunction = function; }

    // Called on the main thread when the animation finishes (finished = true)
    // or is removed or replaced before that (finished = false).
    std::function<void(bool finished)> didStop;

    // Clock time at which the last pass ends (infinity when endless).
    double endTime() const;
    double activeDuration() const;

    // Where the animation stands at clock time `now`: the eased progress of
    // the current pass and its index, or nothing when it shows no value.
    struct Sample {
        double progress{0};
        int iteration{0};
    };
    std::optional<Sample> sample(double now) const;

    // The presentation value at `now`, given the value the property has
    // without this animation (the model plus earlier animations).
    std::optional<AnimationValue> valueAt(double now, const AnimationValue& underlying) const;

protected:
    Animation(const Animation&) = default;
    // The value at eased progress `progress` of pass `iteration`.
    virtual std::optional<AnimationValue> valueFor(double progress, int iteration,
                                                   const AnimationValue& underlying) const = 0;

private:
    std::string m_keyPath;
    double m_beginTime{0};
    double m_duration{0};
    double m_repeatCount{0};
    bool m_autoreverses{false};
    bool m_cumulative{false};
    FillMode m_fillMode{FillMode::Removed};
    bool m_removedOnCompletion{true};
    TimingFunction m_timingFunction;
};

} // namespace ui
