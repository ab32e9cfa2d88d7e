#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Label;
} // namespace ui

namespace foundation {

class EditSlider;

// An EditSlider (2-point track, throttled moves) with a percentage label at its right end, for the
// editor's setting panels. Main thread only.
class SliderWithValueView : public ui::View {
public:
    using ui::View::View;

    // Told the slider's value rounded down to hundredths on every value change.
    using ValueChanged = std::function<void(double value)>;
    const ValueChanged& valueChanged() const { return m_valueChanged; }
    void setValueChanged(ValueChanged callback) { m_valueChanged = std::move(callback); }
    // What reset() restores (0 when none).
    std::optional<double> defaultValue() const { return m_defaultValue; }
    void setDefaultValue(std::optional<double> value) { m_defaultValue = value; }

    const std::shared_ptr<EditSlider>& sliderView() const { return m_sliderView; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_valueLabel; }

    // Puts the slider back to defaultValue and writes the label; valueChanged is not called.
    void reset();

    // Turning touches off greys the thumb, track and label; the slider itself stays enabled.
    void setUserInteractionEnabled(bool enabled) override;

    // Builds the subviews; runs once, on creation.
    virtual void setupUI();
    // The slider's value changed: writes the label and tells valueChanged.
    virtual void handleValueChange(EditSlider& slider);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void restyle();

    ValueChanged m_valueChanged;
    std::optional<double> m_defaultValue;
    std::shared_ptr<EditSlider> m_sliderView;
    std::shared_ptr<ui::Label> m_valueLabel;
};

} // namespace foundation
