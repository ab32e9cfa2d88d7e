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

// The text colour page of the style panel: a swatch row without a no-colour cell (a text always keeps
// a colour) over an opacity slider with its icon and read-out. A swatch choice or a slider move reports
// the colour with the opacity, while a colour is chosen. Create with ui::make<TextColorSettingView>(...);
// main thread only.
class TextColorSettingView : public ui::View {
public:
    // No colour, no opacity.
    TextColorSettingView();
    explicit TextColorSettingView(const gfx::Rect& frame);
    TextColorSettingView(std::optional<panels::ColorModel> color, std::optional<double> opacity);

    // Asked by the swatch row before a swatch is chosen; unset allows.
    std::function<bool()> canSelected;
    // The colour and the opacity (0 to 1).
    std::function<void(const std::optional<panels::ColorModel>& color, double opacity)> colorChanged;

    // Nothing only while the page was created without a colour and none has been chosen.
    const std::optional<panels::ColorModel>& selectedColor() const { return m_selectedColor; }
    // The remembered opacity. Storing one moves the slider and writes the read-out; it reports nothing.
    double sliderValue() const { return m_sliderValue; }
    void setSliderValue(double value);

    // Makes `color` the page's colour: the slider comes back to the remembered opacity (or, without a
    // colour, is greyed at 0), then the page reports when there is a colour.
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
    std::optional<double> m_givenOpacity;
    double m_sliderValue{1.0};
    std::shared_ptr<ColorsView> m_colorsView;
    std::shared_ptr<ui::ImageView> m_typeImageView;
    std::shared_ptr<foundation::EditSlider> m_sliderView;
    std::shared_ptr<ui::Label> m_valueLabel;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace text
