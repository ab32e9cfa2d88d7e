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

// The background page of the style panel: the colour and opacity of the box behind the text. A swatch
// row that starts with the no-colour cell over an opacity slider; every choice and slider move reports
// the colour (nothing for no background, then with opacity 0). The opacity is remembered across "none".
// Create with ui::make<BackgroundColorSettingView>(...); main thread only.
class BackgroundColorSettingView : public ui::View {
public:
    // No background, opacity 1.
    BackgroundColorSettingView();
    explicit BackgroundColorSettingView(const gfx::Rect& frame);
    BackgroundColorSettingView(std::optional<panels::ColorModel> color, std::optional<double> opacity);

    // Asked by the swatch row before a swatch is chosen; unset allows.
    std::function<bool()> canSelected;
    // The background colour (nothing for none) and the opacity (0 to 1).
    std::function<void(const std::optional<panels::ColorModel>& color, double opacity)> colorChanged;

    const std::optional<panels::ColorModel>& selectedColor() const { return m_selectedColor; }
    // The remembered opacity, kept in the slider's precision. Storing one moves the slider and writes
    // the read-out; it reports nothing.
    float sliderValue() const { return m_sliderValue; }
    void setSliderValue(double value);

    // Makes `color` (or none) the background and reports it.
    void updateColor(std::optional<panels::ColorModel> color);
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
    float m_sliderValue{1.0f};
    std::shared_ptr<ColorsView> m_colorsView;
    std::shared_ptr<ui::ImageView> m_typeImageView;
    std::shared_ptr<foundation::EditSlider> m_sliderView;
    std::shared_ptr<ui::Label> m_valueLabel;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace text
