/*
 * Builds the view tree of the generate button in code and wires it to its owner. The band fills
 * the content view and the button floats centred on it, both held by constraints, so they follow
 * whatever size the content gets. The title is left out here, because the owner sets it from the
 * localised texts.
 */
#include "AIAvatarGenerateButtonInterface.h"

#include <ai/AIAvatarGenerateButton.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

namespace ai {

namespace {

constexpr double kButtonHeight = 48;
constexpr double kSideMargin = 24;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiAvatarGenerateButtonInterface(ui::Object* owner) {
    auto content = ui::make<ui::View>(gfx::Rect{0, 0, 390, 80});

    // The band behind the button; the button view tints it.
    auto mask = ui::make<ui::View>();
    mask->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added before the button, so the band lies beneath it and can't cover it.
    content->addSubview(mask);

    auto button = ui::make<ui::Button>();
    button->setBackgroundColor(foundation::ColorUtilities::mainColor());
    button->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    button->titleLabel()->setFont(foundation::ScreenFonts::bold(16));
    button->layer()->setCornerRadius(kButtonHeight / 2);
    button->setAccessibilityIdentifier("generate");
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(button);

    // At the initial size of 390 by 80 the button is 390 - 2 * 24 = 342 wide, with (80 - 48) / 2 =
    // 16 free above and below. The trailing constant is negative because it moves the edge
    // inwards.
    ui::Constraint::activate({
        mask->topAnchor().constraintEqualTo(content->topAnchor()),
        mask->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
        mask->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        mask->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        button->centerYAnchor().constraintEqualTo(content->centerYAnchor()),
        button->heightAnchor().constraintEqualToConstant(kButtonHeight),
        button->leadingAnchor().constraintEqualTo(content->leadingAnchor(), kSideMargin),
        button->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -kSideMargin),
    });

    // Another kind of owner, or null, still gets the views, but no outlets and no tap action.
    if (auto* view = dynamic_cast<AIAvatarGenerateButton*>(owner)) {
        view->generateButton = button;
        view->buttonMaskView = mask;
        button->addTarget(*view, &AIAvatarGenerateButton::generateButtonClick,
                          ui::ControlEvent::TouchUpInside);
    }
    return {content};
}

} // namespace ai
