#pragma once

#include <gfx/Color.h>
#include <gfx/Rect.h>

#include <memory>
#include <string_view>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace foundation {
class EditSlider;
}

namespace text {

// The icon, half-scale slider and read-out row shared by the text colour, background and outline pages:
// built with the pages' look, laid out under the swatch row, greyed while there is no colour.
struct SliderRow {
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<foundation::EditSlider> slider;
    std::shared_ptr<ui::Label> label;

    // The parts with their look; the slider's maximum track in `maximumTrack`.
    static SliderRow make(std::string_view iconName, const gfx::Color& maximumTrack);
    // Places the row below `swatchBottom` across `width`; returns the bottom of the icon.
    double layout(double swatchBottom, double width) const;
    // Enabled: the slider takes touches and the icon and read-out show the text colour; otherwise the
    // slider is off and both are grey.
    void showEnabled(bool enabled) const;
    // The integer part of the slider value × 100.
    void writeReadout() const;
};

} // namespace text
