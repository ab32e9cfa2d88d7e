/*
 * Combines a type icon, a slider and a value label that follows the thumb during a drag. The
 * slider's ValueChanged event leads to updateValue(), which stores the value and then writes and
 * places the label. Setting the value from code moves the slider but leaves the label alone.
 * Enabling or disabling interaction restyles icon and thumb.
 */
#include <foundation/SliderWithTypeView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/ScreenFonts.h>

#include <ui/AssetImage.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/AffineTransform.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <cmath>
#include <string>

namespace foundation {

namespace {

constexpr double kIconSize = 24;
constexpr double kIconGap = 8;
constexpr double kTrailingGap = 5;
constexpr double kLabelCenterY = 12;

// One grey per appearance, chosen by dynamic(), for the icon while interaction is off.
gfx::Color disabledColor() {
    return ColorUtilities::dynamic(ColorUtilities::gray38(), ColorUtilities::gray81());
}

} // namespace

void SliderWithTypeView::initialize() {
    ui::View::initialize();
    setupUI();
}

void SliderWithTypeView::setupUI() {
    m_typeImageView = ui::make<ui::ImageView>();
    m_typeImageView->setTintColor(ColorUtilities::text1());
    addSubview(m_typeImageView);

    m_sliderView = ui::make<EditSlider>();
    m_sliderView->addTarget(*this, &SliderWithTypeView::updateValue, ui::ControlEvent::ValueChanged);
    m_sliderView->setMinimumTrackTintColor(ColorUtilities::mainColor());
    m_sliderView->setMaximumTrackTintColor(ColorUtilities::gray81());
    m_sliderView->setThumbImage(ui::ImageAssets::named("edit_slider_thumb"), ui::ControlState::Normal);
    // Laid out in this view's space at half its own size: the slider is drawn at half scale.
    m_sliderView->setTransform(gfx::AffineTransform::scale(0.5, 0.5));
    addSubview(m_sliderView);

    m_valueLabel = ui::make<ui::Label>();
    m_valueLabel->setTextAlignment(gfx::TextAlignment::Right);
    m_valueLabel->setFont(ScreenFonts::bold(12));
    m_valueLabel->setTextColor(ColorUtilities::text1());
    addSubview(m_valueLabel);
}

void SliderWithTypeView::setImage(std::shared_ptr<gfx::Image> image) {
    m_image = std::move(image);
    // The template mode lets the icon follow the tint colours set in restyle(). A null image
    // clears the icon.
    m_typeImageView->setImage(
        m_image ? ui::AssetImage::withRenderingMode(*m_image, ui::ImageRenderingMode::AlwaysTemplate)
                : nullptr);
}

void SliderWithTypeView::setSliderValue(float value) {
    m_sliderValue = value;
    m_sliderView->setValue(value, false);
}

void SliderWithTypeView::setUserInteractionEnabled(bool enabled) {
    // The base class has to store the flag first, because restyle() reads it back through
    // isUserInteractionEnabled().
    ui::View::setUserInteractionEnabled(enabled);
    restyle();
}

void SliderWithTypeView::restyle() {
    const bool enabled = isUserInteractionEnabled();
    m_sliderView->setEnabled(enabled);
    m_typeImageView->setTintColor(enabled ? ColorUtilities::text1() : disabledColor());
    m_sliderView->setThumbImage(
        ui::ImageAssets::named(enabled ? "edit_slider_thumb" : "edit_slider_thumb_disable"),
        ui::ControlState::Normal);
}

void SliderWithTypeView::updateValue() {
    // Copies the slider's value into m_sliderValue, which the rest of the method reads.
    setSliderValue(m_sliderView->value());
    const float minimum = m_sliderView->minimumValue();
    const float maximum = m_sliderView->maximumValue();
    const float value = m_sliderValue;
    // A range no wider than 1 is shown as a percentage: 0.5 on 0 to 1 reads "50", while 50 on 0 to
    // 100 stays "50". The cast below drops any fraction.
    const float shown = std::abs(maximum - minimum) <= 1 ? value * 100 : value;
    m_valueLabel->setText(std::to_string(static_cast<long long>(shown)));
    m_valueLabel->sizeToFit();
    const gfx::Rect slider = m_sliderView->frame();
    // The share of the range covered so far: 25 on -50 to 50 gives 75 / 100 = 0.75. An empty range
    // gives 0 instead of a division by zero.
    const double fraction = maximum != minimum ? (double(value) - minimum) / (double(maximum) - minimum) : 0;
    // Uses the slider's frame, which is in this view's coordinates, so the label lines up despite
    // the half-scale transform.
    m_valueLabel->setCenter({slider.minX() + fraction * slider.size.width, kLabelCenterY});
    // The label shows during a drag and is hidden by a change that arrives once tracking has
    // ended.
    m_valueLabel->setHidden(!m_sliderView->isTracking());
}

void SliderWithTypeView::layoutSubviews() {
    const gfx::Rect b = bounds();
    // Icon and slider share the bottom 24 points, leaving the space above for the value label.
    m_typeImageView->setFrame({0, b.size.height - kIconSize, kIconSize, kIconSize});
    const gfx::Rect icon = m_typeImageView->frame();
    // In a view 300 wide the slider starts at 32 and is 300 - 24 - 8 - 5 = 263 wide, ending 5
    // short of the right edge.
    m_sliderView->setFrame(
        {icon.maxX() + kIconGap, icon.minY(), b.size.width - kIconSize - kIconGap - kTrailingGap, kIconSize});
}

} // namespace foundation
