/*
 * Pairs a slider with a label that shows its value as a whole percentage. The initialize method
 * builds both subviews through setupUI, and the other methods rely on them being there. When the
 * slider moves, handleValueChange updates the label first and then passes the value on to
 * m_valueChanged. Switching user interaction on or off goes through restyle, which picks the thumb
 * image and colours for the new state.
 */
#include <foundation/SliderWithValueView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/ImageUtilities.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ImageAssets.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

#include <cmath>
#include <string>
#include <string_view>

namespace foundation {

namespace {

constexpr double kTriggerStep = 0.005;
constexpr double kTrackHeight = 2;
constexpr double kSliderHeight = 30;
constexpr double kLabelWidth = 30;
constexpr double kLabelGap = 10;
constexpr gfx::Size kThumbSize{24, 24};

// The thumb asset redrawn at the slider's thumb size; null (the platform's thumb) when it is missing.
std::shared_ptr<gfx::Image> thumbImage(std::string_view name) {
    auto asset = ui::ImageAssets::named(name);
    return asset ? ImageUtilities::resized(*asset, kThumbSize, screenScale()) : nullptr;
}

gfx::Color disabledColor() {
    return ColorUtilities::dynamic(ColorUtilities::gray38(), ColorUtilities::gray81());
}

// Drops the fraction rather than rounding, so 0.756 gives 75.6 and shows as "75".
std::string percentText(float value) {
    return std::to_string(static_cast<long long>(value * 100));
}

} // namespace

void SliderWithValueView::initialize() {
    ui::View::initialize();
    setupUI();
}

void SliderWithValueView::setupUI() {
    m_sliderView = ui::make<EditSlider>();
    m_sliderView->setTriggerStep(kTriggerStep);
    m_sliderView->setTrackHeight(kTrackHeight);
    m_sliderView->setMinimumTrackTintColor(ColorUtilities::mainColor());
    m_sliderView->setMaximumTrackTintColor(ColorUtilities::gray81());
    m_sliderView->setThumbImage(thumbImage("edit_slider_thumb"), ui::ControlState::Normal);
    addSubview(m_sliderView);
    m_sliderView->addTarget(*this, &SliderWithValueView::handleValueChange, ui::ControlEvent::ValueChanged);

    m_valueLabel = ui::make<ui::Label>();
    m_valueLabel->setFont(ScreenFonts::bold(12));
    m_valueLabel->setTextColor(ColorUtilities::text1());
    m_valueLabel->setText(percentText(m_sliderView->value()));
    addSubview(m_valueLabel);
}

void SliderWithValueView::reset() {
    // Without a default value the slider goes to 0. The label is written here directly from what
    // the slider then holds.
    m_sliderView->setValue(static_cast<float>(m_defaultValue.value_or(0)));
    m_valueLabel->setText(percentText(m_sliderView->value()));
}

void SliderWithValueView::handleValueChange(EditSlider& slider) {
    const float value = slider.value();
    m_valueLabel->setText(percentText(value));
    // The callback gets the value rounded down to whole hundredths, so it matches the label for
    // non-negative values: 0.756 is reported as 0.75. An empty callback is skipped.
    if (m_valueChanged)
        m_valueChanged(double(std::floor(value * 100.0f) / 100.0f));
}

void SliderWithValueView::setUserInteractionEnabled(bool enabled) {
    // The base class has to store the new state first, because restyle reads it back through
    // isUserInteractionEnabled.
    ui::View::setUserInteractionEnabled(enabled);
    restyle();
}

void SliderWithValueView::restyle() {
    const bool enabled = isUserInteractionEnabled();
    m_sliderView->setThumbImage(thumbImage(enabled ? "edit_slider_thumb" : "edit_slider_thumb_disable"),
                                ui::ControlState::Normal);
    // When disabled, the track and the label share one muted colour. When enabled, both return to
    // the colours set in setupUI.
    const gfx::Color muted = enabled ? ColorUtilities::gray81() : disabledColor();
    m_sliderView->setMaximumTrackTintColor(muted);
    m_valueLabel->setTextColor(enabled ? ColorUtilities::text1() : muted);
}

void SliderWithValueView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Keeps the new frames from being animated when layout happens inside an animation.
    ui::View::performWithoutAnimation([this] {
        const gfx::Rect b = bounds();
        // The slider is centred vertically and leaves kLabelWidth free on the right: in bounds of
        // 300 by 50 it sits at y 10 and is 270 wide.
        m_sliderView->setFrame(
            {0, (b.size.height - kSliderHeight) / 2, b.size.width - kLabelWidth, kSliderHeight});
        const double sliderEnd = m_sliderView->frame().maxX();
        m_valueLabel->setFrame({sliderEnd + kLabelGap, 0, b.size.width - sliderEnd, b.size.height});
    });
}

} // namespace foundation
