#pragma once

#include <ui/View.h>

#include <gfx/Forward.h>

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace foundation {

class EditSlider;

// A row of a small type icon and an EditSlider drawn at half scale, with a value label that follows the
// thumb while a finger drags it (the text panels). The panels set the slider's range and sliderValue and
// add their own targets on sliderView(). Main thread only.
class SliderWithTypeView : public ui::View {
public:
    using ui::View::View;

    // The type icon, shown as a template image in the icon's tint; null clears it.
    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<gfx::Image> image);
    // Storing a value also moves the slider to it (no animation, the label stays as it is). The default
    // 0.5 is not given to the slider until a value is stored.
    float sliderValue() const { return m_sliderValue; }
    void setSliderValue(float value);

    const std::shared_ptr<ui::ImageView>& typeImageView() const { return m_typeImageView; }
    const std::shared_ptr<EditSlider>& sliderView() const { return m_sliderView; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_valueLabel; }

    // Turning touches off also disables the slider and greys the row.
    void setUserInteractionEnabled(bool enabled) override;

    // Builds the subviews; runs once, on creation.
    virtual void setupUI();
    // After each value change of the slider: stores its value, writes the label (hundredths for a range
    // no wider than 1, else whole units), centres the label over the thumb and shows it only while a
    // finger is tracking.
    virtual void updateValue();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void restyle();

    std::shared_ptr<gfx::Image> m_image;
    float m_sliderValue{0.5f};
    std::shared_ptr<ui::ImageView> m_typeImageView;
    std::shared_ptr<EditSlider> m_sliderView;
    std::shared_ptr<ui::Label> m_valueLabel;
};

} // namespace foundation
