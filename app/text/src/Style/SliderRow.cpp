/*
 * Builds, places and updates a row of icon, slider and read-out. The struct holds just shared
 * pointers, so a temporary made from the same three views works on the same row. make creates the
 * parts but adds them to no parent; the caller does that, then uses layout when the size changes
 * and showEnabled and writeReadout when the state does.
 */
#include "SliderRow.h"

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/ScreenFonts.h>

#include <ui/AssetImage.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/AffineTransform.h>
#include <gfx/Font.h>

#include <string>

namespace text {

namespace {

constexpr double kSideInset = 16;
constexpr double kIconTopGap = 20;
constexpr double kIconSize = 24;
constexpr double kGap = 8;
// The slider leaves room for the icon, the gaps and the read-out.
constexpr double kSliderWidthLess = 92;

gfx::Color disabledColor() {
    using foundation::ColorUtilities::dynamic;
    return dynamic(foundation::ColorUtilities::gray38(), foundation::ColorUtilities::gray81());
}

} // namespace

SliderRow SliderRow::make(std::string_view iconName, const gfx::Color& maximumTrack) {
    SliderRow row;
    row.icon = ui::make<ui::ImageView>();
    // A missing image leaves the icon empty. As a template the image takes the tint colour, which
    // showEnabled changes later.
    if (auto image = ui::ImageAssets::named(iconName))
        row.icon->setImage(ui::AssetImage::withRenderingMode(*image, ui::ImageRenderingMode::AlwaysTemplate));
    row.icon->setTintColor(foundation::ColorUtilities::text1());

    row.slider = ui::make<foundation::EditSlider>();
    row.slider->setMinimumTrackTintColor(foundation::ColorUtilities::mainColor());
    row.slider->setMaximumTrackTintColor(maximumTrack);
    row.slider->setThumbImage(ui::ImageAssets::named("edit_slider_thumb"), ui::ControlState::Normal);
    // Laid out at full size, drawn at half: track and thumb come out small inside the frame.
    row.slider->setTransform(gfx::AffineTransform::scale(0.5, 0.5));

    row.label = ui::make<ui::Label>();
    row.label->setFont(foundation::ScreenFonts::bold(12));
    row.label->setTextColor(foundation::ColorUtilities::text1());
    return row;
}

double SliderRow::layout(double swatchBottom, double width) const {
    icon->setFrame({kSideInset, swatchBottom + kIconTopGap, kIconSize, kIconSize});
    const gfx::Rect iconFrame = icon->frame();
    // At a width of 375 the icon covers 16 to 40, the slider starts at 48 and is 375 - 92 = 283
    // wide, so it ends at 331, and the read-out gets 339 to 375.
    slider->setFrame({iconFrame.maxX() + kGap, iconFrame.minY(), width - kSliderWidthLess, kIconSize});
    const double sliderEnd = slider->frame().maxX();
    label->setFrame({sliderEnd + kGap, iconFrame.minY(), width - sliderEnd - kGap, kIconSize});
    return iconFrame.maxY();
}

void SliderRow::showEnabled(bool enabled) const {
    slider->setEnabled(enabled);
    const gfx::Color colour = enabled ? foundation::ColorUtilities::text1() : disabledColor();
    icon->setTintColor(colour);
    label->setTextColor(colour);
    // The look of the thumb comes from its picture, so it's swapped here, while the icon and
    // read-out are just recoloured.
    slider->setThumbImage(ui::ImageAssets::named(enabled ? "edit_slider_thumb" : "edit_slider_thumb_disable"),
                          ui::ControlState::Normal);
}

// The cast drops the fraction instead of rounding, so 0.999 reads 99.
void SliderRow::writeReadout() const {
    // In the slider's own precision, so that 0.29 reads 29.
    label->setText(std::to_string(static_cast<long long>(slider->value() * 100.0f)));
}

} // namespace text
