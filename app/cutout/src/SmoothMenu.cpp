/*
 * Shows a row of round, numbered buttons of which one is selected. Each button's tag is its index,
 * and that number links the tap, the selected index and the button's colour. A tap stores the new
 * index, recolours the row and then reports the index through `valueChanged`.
 */
#include <cutout/SmoothMenu.h>

#include "SettingColumn.h"

#include <foundation/ColorUtilities.h>

#include <ui/Button.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <string>

namespace cutout {

namespace {

constexpr double endMargin = 30;
constexpr double gap = 20;

gfx::Color idleColor() {
    return foundation::ColorUtilities::dynamic(foundation::ColorUtilities::black1(),
                                               foundation::ColorUtilities::fromHex("C6C5CA"));
}

} // namespace

void SmoothMenu::initialize() {
    ui::View::initialize();
    setBackgroundColor(SettingColumn::panelBackground());
    for (int i = 0; i < itemCount; ++i) {
        auto button = ui::make<ui::Button>(ui::Button::Type::Custom);
        button->setTag(i);
        button->setTitle(std::to_string(i), ui::ControlState::Normal);
        button->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
        button->titleLabel()->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 14));
        button->addTarget(*this, &SmoothMenu::buttonClick, ui::ControlEvent::TouchUpInside);
        m_buttons.push_back(button);
        addSubview(button);
    }
}

void SmoothMenu::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Size size = bounds().size;
    // The diameter is what the margins and gaps leave, shared equally. Were there 5 buttons in a
    // width of 390, c would be (390 - 60 - 80) / 5 = 50, with the buttons starting at 30, 100,
    // 170, 240 and 310.
    const double c = (size.width - 2 * endMargin - (itemCount - 1) * gap) / itemCount;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto& button = *m_buttons[i];
        button.setFrame({(c + gap) * static_cast<double>(i) + endMargin, (size.height - c) / 2, c, c});
        button.layer()->setCornerRadius(c / 2);
    }
    updateButtons();
}

// Code that sets the selected index itself calls this afterwards to bring the colours in line.
void SmoothMenu::updateButtons() {
    for (const auto& button : m_buttons)
        button->setBackgroundColor(button->tag() == m_selectedIndex ? foundation::ColorUtilities::mainColor()
                                                                    : idleColor());
}

void SmoothMenu::buttonClick(ui::Button& button) {
    // Tapping the selected button again reports nothing, so the listener does not repeat its work.
    if (button.tag() == m_selectedIndex)
        return;
    m_selectedIndex = button.tag();
    updateButtons();
    if (valueChanged)
        valueChanged(m_selectedIndex);
}

} // namespace cutout
