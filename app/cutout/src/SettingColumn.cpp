/*
 * Builds the parts of a slider column and keeps the slider and its number in step. The panel
 * creates a column, puts a slider, a value label and a title in it, and gives the slider an
 * action. When the slider moves, that action can call report to read it and update the label; show
 * goes the other way, from a stored value to both controls.
 */
#include "SettingColumn.h"

#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ImageAssets.h>
#include <ui/View.h>

#include <gfx/AttributedString.h>
#include <gfx/TextLayout.h>

#include <cmath>

namespace cutout::SettingColumn {

namespace {

// Taken off the slider's width and given to the value label, so the two sit side by side and fill
// the column exactly.
constexpr double valueWidth = 30;

} // namespace

double columnWidth() {
    // Three margins are left out: left, middle and right. A screen 375 wide gives (375 − 72) / 2 =
    // 151.5, of which the slider takes 121.5 and the value label 30.
    return (foundation::screenWidth() - 3 * sideMargin) / 2;
}

gfx::Font font() {
    return gfx::Font::namedOrSystem("SFUIText-Medium", 12);
}

gfx::Color textColor() {
    return foundation::ColorUtilities::dynamic(gfx::Color::grey(0.98), foundation::ColorUtilities::black1());
}

gfx::Color panelBackground() {
    return foundation::ColorUtilities::dynamic(gfx::Color::grey(0.16), gfx::Color::white());
}

std::shared_ptr<ui::View> makeColumn(double x) {
    return ui::make<ui::View>(gfx::Rect{x, 0, columnWidth(), panelHeight});
}

std::shared_ptr<foundation::EditSlider> makeSlider(float minimum, float maximum, float value,
                                                   std::function<void()> action) {
    auto slider = ui::make<foundation::EditSlider>(gfx::Rect{0, 53, columnWidth() - valueWidth, 20});
    slider->setThumbImage(ui::ImageAssets::named("cutout_slider_icon"), ui::ControlState::Normal);
    slider->setMinimumTrackTintColor(foundation::ColorUtilities::mainColor());
    slider->setMaximumTrackTintColor(foundation::ColorUtilities::gray81());
    slider->setContinuous(true);
    slider->setMinimumValue(minimum);
    slider->setMaximumValue(maximum);
    slider->setValue(value);
    // The action receives neither the slider nor its value, so the caller has to reach the slider
    // by itself, for instance to hand it to report.
    slider->addAction(ui::ControlEvent::ValueChanged,
                      [action = std::move(action)](ui::Control&) { action(); });
    return slider;
}

std::shared_ptr<foundation::BaseLabel> makeValueLabel(std::string text) {
    auto label = ui::make<foundation::BaseLabel>(gfx::Rect{columnWidth() - valueWidth, 56, valueWidth, 14});
    label->setFont(font());
    label->setTextColor(textColor());
    label->setTextAlignment(gfx::TextAlignment::Right);
    label->setText(std::move(text));
    return label;
}

// Made without a frame: the caller places it, and can take the width from titleWidth, which
// measures in the same font.
std::shared_ptr<foundation::BaseLabel> makeTitleLabel() {
    auto label = ui::make<foundation::BaseLabel>();
    label->setFont(font());
    label->setTextColor(textColor());
    return label;
}

double titleWidth(std::string_view title) {
    if (title.empty())
        return 0;
    gfx::TextAttributes attributes;
    attributes.font = font();
    // One line of any height: the title's place is lower than a line of some scripts (a Chinese title's
    // fallback font), and within that height nothing would be measured at all.
    return gfx::TextLayout::measure(gfx::AttributedString(std::string(title), attributes),
                                    {1000, gfx::TextLayout::unlimited}, 1)
        .width;
}

int report(const foundation::EditSlider& slider, foundation::BaseLabel& label) {
    // Fractions are cut towards zero, not rounded: 7.9 reads as 7. Only the label changes here;
    // the slider keeps its fractional position, so it does not jump under the finger.
    const int value = static_cast<int>(std::trunc(slider.value()));
    label.setText(std::to_string(value));
    return value;
}

void show(double value, foundation::EditSlider& slider, foundation::BaseLabel& label) {
    // Both controls get the same whole number, unlike in report: 12.7 puts the slider at 12 and
    // writes "12".
    const int whole = static_cast<int>(std::trunc(value));
    slider.setValue(static_cast<float>(whole));
    label.setText(std::to_string(whole));
}

} // namespace cutout::SettingColumn
