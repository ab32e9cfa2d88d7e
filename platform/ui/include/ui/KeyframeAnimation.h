#pragma once

#include <ui/Animation.h>

#include <vector>

namespace ui {

// An animation through a list of values. Key times (fractions 0..1 of the
// pass, one per value, rising) place the values; without them the values are
// evenly spaced. Each segment may have its own timing function (one fewer than
// values), applied within the segment after the animation's own timing.
class KeyframeAnimation final : public Animation {
public:
    enum class CalculationMode { Linear, Discrete };

    explicit KeyframeAnimation(std::string keyPath) : Animation(std::move(keyPath)) {}

    std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }

    const std::vector<AnimationValue>& values() const { return m_values; }
    void setValues(std::vector<AnimationValue> values) { m_values = std::move(values); }
    const std::vector<double>& keyTimes() const { return m_keyTimes; }
    void setKeyTimes(std::vector<double> keyTimes) { m_keyTimes = std::move(keyTimes); }
    const std::vector<TimingFunction>& timingFunctions() const { return m_timingFunctions; }
    void setTimingFunctions(std::vector<TimingFunction> functions) {
        m_timingFunctions = std::move(functions);
    }
    CalculationMode calculationMode() const { return m_calculationMode; }
    void setCalculationMode(CalculationMode mode) { m_calculationMode = mode; }

    KeyframeAnimation(const KeyframeAnimation&) = default;

protected:
    std::optional<AnimationValue> valueFor(double progress, int iteration,
                                           const AnimationValue& underlying) const override;

private:
    std::vector<AnimationValue> m_values;
    std::vector<double> m_keyTimes;
    std::vector<TimingFunction> m_timingFunctions;
    CalculationMode m_calculationMode{CalculationMode::Linear};
};

} // namespace ui
