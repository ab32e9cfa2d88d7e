#pragma once

#include <panels/ColorModel.h>

#include <ui/View.h>

#include <gfx/Color.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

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

// The shape the colour pages of the style panel share: a swatch row over one slider row (icon, slider and
// its read-out), scrolling when the panel is short. The slider's value is remembered across "no colour":
// while no colour is chosen the slider rests at 0 and is greyed. A page says what the slider means and
// whom it reports to. Main thread only.
class SwatchSliderPage : public ui::View {
public:
    // What sets a page apart.
    struct Look {
        // The slider row's icon.
        std::string_view iconName;
        // The slider's track to the right of the thumb.
        gfx::Color maximumTrack;
        // Whether the swatch row begins with the no-colour cell.
        bool offersNone{true};
        // Whether a change is reported while no colour is chosen.
        bool reportsWithoutColor{true};
        // Whether the swatch row goes into the scroll view before the slider row (else after it).
        bool swatchesFirst{false};
    };

    // Asked by the swatch row before a swatch is chosen; unset allows.
    std::function<bool()> canSelected;

    const std::optional<panels::ColorModel>& selectedColor() const { return m_selectedColor; }
    // The remembered slider value. Storing one moves the slider and writes the read-out; it reports nothing.
    double sliderValue() const { return m_sliderValue; }
    void setSliderValue(double value);
    // The slider's value-changed action.
    void sliderValueChanged();

    const std::shared_ptr<ColorsView>& colorsView() const { return m_colorsView; }
    const std::shared_ptr<ui::ImageView>& typeImageView() const { return m_typeImageView; }
    const std::shared_ptr<foundation::EditSlider>& sliderView() const { return m_sliderView; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }

protected:
    SwatchSliderPage(Look look, std::optional<panels::ColorModel> color, double sliderValue);
    SwatchSliderPage(Look look, const gfx::Rect& frame, double sliderValue);

    // Makes `color` (or none) the page's colour: the slider shows the remembered value (0, greyed, without
    // a colour), then the page reports.
    void selectColor(std::optional<panels::ColorModel> color);
    // The value the page remembers for `value` (a page may keep less precision than the slider's input).
    virtual double keptValue(double value) const { return value; }
    // Hands the colour and the slider's value to the page's creator.
    virtual void reportChange(const std::optional<panels::ColorModel>& color, double value) = 0;

    void initialize() override;
    void layoutSubviews() override;

private:
    void report();

    Look m_look;
    std::optional<panels::ColorModel> m_selectedColor;
    double m_sliderValue;
    std::shared_ptr<ColorsView> m_colorsView;
    std::shared_ptr<ui::ImageView> m_typeImageView;
    std::shared_ptr<foundation::EditSlider> m_sliderView;
    std::shared_ptr<ui::Label> m_valueLabel;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace text
