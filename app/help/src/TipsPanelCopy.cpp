#include "TipsPanelCopy.h"

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/AttributedString.h>
#include <gfx/TextLayout.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace help::TipsPanelCopy {

namespace {

constexpr double valueWidth = 30;
constexpr double titleHeight = 16;

} // namespace

double columnWidth() {
    return (foundation::screenWidth() - 3 * sideMargin) / 2;
}

gfx::Font font() {
    return foundation::ScreenFonts::medium(12);
}

std::shared_ptr<ui::View> makeColumn(double x) {
    return ui::make<ui::View>(gfx::Rect{x, 0, columnWidth(), panelHeight});
}

std::shared_ptr<foundation::BaseLabel> makeTitleLabel(std::string_view key) {
    auto label = ui::make<foundation::BaseLabel>(gfx::Rect{0, 20, columnWidth(), titleHeight});
    label->setText(foundation::LanguageUtil::stringWithKey(key));
    label->setTextColor(gfx::Color::white());
    label->setFont(font());
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setNumberOfLines(0);
    return label;
}

std::shared_ptr<foundation::BaseButton> makeTitleButton(std::string_view key, double& titleWidth) {
    const std::string title = foundation::LanguageUtil::stringWithKey(key);
    auto button = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
    button->setTitle(title, ui::ControlState::Normal);
    button->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    button->titleLabel()->setFont(font());
    gfx::TextAttributes attributes;
    attributes.font = font();
    // One line, measured at its own height: a script whose lines are taller than the title's place (Chinese)
    // would measure as nothing within it.
    const gfx::Size line = gfx::TextLayout::measure(gfx::AttributedString(title, attributes),
                                                    {1000, gfx::TextLayout::unlimited}, 1);
    titleWidth = line.width + 1;
    const double height = std::max(titleHeight, std::ceil(line.height));
    button->setTitleRect(gfx::Rect{0, 0, titleWidth, height});
    button->setFrame({0, 20, titleWidth + 10, height});
    return button;
}

std::shared_ptr<foundation::EditSlider> makeSlider(float minimum) {
    auto slider = ui::make<foundation::EditSlider>(gfx::Rect{0, 53, columnWidth() - valueWidth, 20});
    slider->setMinimumValue(minimum);
    slider->setMaximumValue(50);
    slider->setValue(25);
    slider->setMinimumTrackTintColor(foundation::ColorUtilities::mainColor());
    slider->setMaximumTrackTintColor(gfx::Color::white());
    auto thumb = ui::ImageAssets::named("cutout_slider_icon");
    slider->setThumbImage(thumb, ui::ControlState::Normal);
    slider->setThumbImage(thumb, ui::ControlState::Disabled);
    slider->setUserInteractionEnabled(false);
    return slider;
}

std::shared_ptr<foundation::BaseLabel> makeValueLabel() {
    auto label = ui::make<foundation::BaseLabel>(gfx::Rect{columnWidth() - valueWidth, 56, valueWidth, 14});
    label->setText("25");
    label->setTextColor(gfx::Color::white());
    label->setFont(font());
    label->setTextAlignment(gfx::TextAlignment::Right);
    return label;
}

std::shared_ptr<ui::ImageView> makeArrow() {
    auto arrow = ui::make<ui::ImageView>();
    arrow->setImage(ui::ImageAssets::named("curve_arrow"));
    return arrow;
}

std::shared_ptr<ui::Label> makeTip(std::string_view key) {
    auto tip = ui::make<ui::Label>();
    tip->setText(foundation::LanguageUtil::stringWithKey(key));
    tip->setTextColor(gfx::Color::white());
    tip->setFont(font());
    tip->setNumberOfLines(0);
    return tip;
}

gfx::Size tipSize(const ui::Label& tip, double width) {
    return tip.sizeThatFits({(width - 60) / 2, gfx::TextLayout::unlimited});
}

} // namespace help::TipsPanelCopy
