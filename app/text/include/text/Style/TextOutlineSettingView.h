#pragma once

#include <panels/ColorModel.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class ImageView;
class Label;
class ScrollView;
} // namespace ui

namespace foundation {
class EditSlider;
}

namespace text {

class ColorsView;

// The outline page of the style panel: a swatch row that starts with the no-colour cell over a width
// slider. Every choice and slider move reports the colour (nothing for no outline, then with width 0)
// and the width; the width is remembered across "none". Create with ui::make<TextOutlineSettingView>(...);
// main thread only.
class TextOutlineSettingView : public ui::View {
public:
    // No outline, width 0.5.
    TextOutlineSettingView();
    explicit TextOutlineSettingView(const gfx::Rect& frame);
    TextOutlineSettingView(std::optional<panels::ColorModel> color, std::optional<double> width);

    // Asked by the swatch row before a swatch is chosen; unset allows.
    std::function<bool()> canSelected;
    // The outline colour (nothing for none) and the width (0 to 1, a fraction of half the font size).
    std::function<void(const std::optional<panels::ColorModel>& color, double width)> outlineChanged;

    const std::optional<panels::ColorModel>& selectedColor() const { return m_selectedColor; }
    // The remembered width. Storing one moves the slider and writes the read-out; it reports nothing.
    double sliderValue() const { return m_sliderValue; }
    void setSliderValue(double value);

    // Makes `color` (or none) the outline and reports it.
    void updateOutline(std::optional<panels::ColorModel> color);
    // The slider's value-changed action.
    void sliderValueChanged();

    const std::shared_ptr<ColorsView>& colorsView() const { return m_colorsView; }
    const std::shared_ptr<ui::ImageView>& typeImageView() const { return m_typeImageView; }
    const std::shared_ptr<foundation::EditSlider>& sliderView() const { return m_sliderView; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void report();

    std::optional<panels::ColorModel> m_selectedColor;
    double m_sliderValue{0.5};
    std::shared_ptr<ColorsView> m_colorsView;
    std::shared_ptr<ui::ImageView> m_typeImageView;
    std::shared_ptr<foundation::EditSlider> m_sliderView;
    std::shared_ptr<ui::Label> m_valueLabel;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace text
