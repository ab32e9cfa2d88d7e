/*
 * Shows a row of style toggles that switch on and off independently. A button's tag is its index
 * into both attribute and kImages, so the two must keep the same order. updateButtons paints the
 * state listed in m_defaultAttributes, while a tap flips just its own button and reports it
 * through textAttributeChanged.
 */
#include <text/Style/TextAttributeView.h>

#include <foundation/ColorUtilities.h>

#include <ui/Button.h>
#include <ui/ImageAssets.h>
#include <ui/Layer.h>

#include <gfx/Image.h>

#include <algorithm>
#include <iterator>

namespace text {

namespace {

constexpr double kLeading = 11;
constexpr double kStep = 46;
constexpr double kSide = 30;
constexpr double kCornerRadius = 4;
const char* const kImages[] = {"edit_text_bold", "edit_text_italic"};

// Both must change together: the selected image is tinted white and would hardly show on the light
// grey background.
void showOn(ui::Button& button, bool on) {
    button.setSelected(on);
    button.setBackgroundColor(on ? foundation::ColorUtilities::mainColor() : gfx::Color::grey(0.96));
}

} // namespace

void TextAttributeView::initialize() {
    ui::View::initialize();
    for (int tag = 0; tag < static_cast<int>(std::size(attribute)); ++tag) {
        auto button = ui::make<ui::Button>(ui::Button::Type::Custom);
        button->setTag(tag);
        if (auto image = ui::ImageAssets::named(kImages[tag])) {
            button->setImage(image->withRenderingMode(gfx::Image::RenderingMode::AlwaysOriginal),
                             ui::ControlState::Normal);
            // White on the accent while on.
            button->setImage(image->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                             ui::ControlState::Selected);
        }
        button->setTintColor(gfx::Color::white());
        button->layer()->setCornerRadius(kCornerRadius);
        showOn(*button, false);
        button->addTarget(*this, &TextAttributeView::handleButtonClick, ui::ControlEvent::TouchUpInside);
        addSubview(button);
        m_buttons.push_back(std::move(button));
    }
}

// Goes by the buttons, so a listed type that has no button here is passed over and callers may
// list more than the row shows.
void TextAttributeView::updateButtons() {
    for (const auto& button : m_buttons) {
        const TextAttributeType type = attribute[button->tag()];
        showOn(*button, std::find(m_defaultAttributes.begin(), m_defaultAttributes.end(), type) !=
                            m_defaultAttributes.end());
    }
}

void TextAttributeView::handleButtonClick(ui::Button& button) {
    // The button itself holds the current state. m_defaultAttributes isn't changed by a tap, so a
    // later updateButtons shows the listed state again.
    const bool on = !button.isSelected();
    showOn(button, on);
    const int tag = button.tag();
    if (textAttributeChanged && tag >= 0 && tag < static_cast<int>(std::size(attribute))) {
        auto self = sharedAs<TextAttributeView>();
        textAttributeChanged(attribute[tag], on);
    }
}

void TextAttributeView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Centres the buttons vertically: a row 30 high gives 0. The first starts at 11 and the second
    // at 57, with 46 - 30 = 16 points between them.
    const double top = (bounds().size.height - kSide) / 2;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFrame({kLeading + kStep * static_cast<double>(i), top, kSide, kSide});
}

} // namespace text
