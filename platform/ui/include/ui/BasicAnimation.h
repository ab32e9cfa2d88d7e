#pragma once

#include <ui/Animation.h>

namespace ui {

// An animation between two values. A missing `from` starts at the value the
// property has without this animation; a missing `to` ends at from + by, or
// at that value when `by` is missing too.
class BasicAnimation final : public Animation {
public:
    explicit BasicAnimation(std::string keyPath) : Animation(std::move(keyPath)) {}

    std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }

    const std::optional<AnimationValue>& fromValue() const { return m_from; }
    void setFromValue(std::optional<AnimationValue> value) { m_from = std::move(value); }
    const std::optional<AnimationValue>& toValue() const { return m_to; }
    void setToValue(std::optional<AnimationValue> value) { m_to = std::move(value); }
    const std::optional<AnimationValue>& byValue() const { return m_by; }
    void setByValue(std::optional<AnimationValue> value) { m_by = std::move(value); }

    BasicAnimation(const BasicAnimation&) = default;

protected:
    std::optional<AnimationValue> valueFor(double progress, int iteration,
                                           const AnimationValue& underlying) const override;

private:
    std::optional<AnimationValue> m_from;
    std::optional<AnimationValue> m_to;
    std::optional<AnimationValue> m_by;
};

} // namespace ui
