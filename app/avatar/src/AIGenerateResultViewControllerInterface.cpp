/*
 * Builds a screen's view tree in code, constrains it and connects it to the controller passed as
 * owner. The root holds the back button, the save button, the preview and a row. The row holds a
 * prompt and a change button side by side, with a hidden full-width change button over the same
 * area. Views join the tree before their constraints are activated, because a constraint between
 * two views needs a common ancestor. Outlets and button actions come last and are skipped for an
 * owner of another type, which still gets the finished tree.
 */
#include "AIGenerateResultViewControllerInterface.h"

#include <avatar/AIGenerateResultViewController.h>

#include <photos/PreviewResultView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>
#include <foundation/TopBar.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <initializer_list>

namespace avatar {

namespace {

constexpr double kMargin = 16;
// Save is at least this wide, and as wide as its title and this much on each side need.
constexpr double kSaveWidth = 84;
constexpr double kSaveTitleInset = 12;
constexpr double kSaveHeight = 32;
// Space between neighbouring views; half of it, 6, separates the back button from the preview.
constexpr double kGap = 12;
// The preview's share of the screen's height (the large result and its tile row).
constexpr double kPreviewShare = 0.5;
constexpr double kButtonHeight = 44;

// Save uses this too, though it sits outside the row. Autoresizing is turned off so that
// constraints alone place the button; left on, it would add constraints that conflict with them.
std::shared_ptr<ui::Button> rowButton(const char* identifier, const gfx::Color& titleColor,
                                      const gfx::Color& background) {
    auto button = ui::make<ui::Button>();
    button->setAccessibilityIdentifier(identifier);
    button->setTitleColor(titleColor, ui::ControlState::Normal);
    button->setBackgroundColor(background);
    button->titleLabel()->setFont(foundation::ScreenFonts::semibold(15));
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiGenerateResultViewControllerInterface(ui::Object* owner) {
    using foundation::ColorUtilities::mainColor;
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);

    auto back = foundation::TopBar::makeBackButton();

    auto save = rowButton("save", gfx::Color::white(), mainColor());
    // Half of 32 gives a radius of 16 and so fully round ends. This relies on the height
    // constraint below using the same constant.
    save->layer()->setCornerRadius(kSaveHeight / 2);

    // A starting frame, 390 - 32 = 358 wide; the constraints below decide the final size.
    auto preview = ui::make<photos::PreviewResultView>(gfx::Rect{0, 0, 390 - 2 * kMargin, 422});

    auto row = ui::make<ui::View>();
    row->setAccessibilityIdentifier("buttons");
    auto prompt = rowButton("prompt", foundation::ColorUtilities::text1(), gfx::Color::white());
    auto change = rowButton("replace", gfx::Color::white(), mainColor());
    auto fullWidthChange = rowButton("replace full width", gfx::Color::white(), mainColor());
    // It covers the same area as prompt and change and is added after them, so showing it without
    // hiding those two would lay it over them.
    fullWidthChange->setHidden(true);

    // The list type is spelled out because the four pointers have different types and each must
    // convert to a view pointer.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{back, save, preview, row}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    for (const auto& button : {prompt, change, fullWidthChange})
        row->addSubview(button);

    // The large constraint list below gives Save a centre line, a trailing edge and a height but
    // no width, so its width has to come from here.
    ui::Constraint::activate(
        foundation::TopBar::fitTitleButton(*save, *back, kSaveWidth, kSaveTitleInset, kGap));
    // The vertical chain starts at the back button: the preview hangs from its bottom edge and the
    // row from the preview's.
    ui::Constraint::activate(foundation::TopBar::placeBackButton(*back, *root, foundation::kBackButtonTop));
    // Equal widths and one gap split the row between prompt and change: on a root 390 wide the row
    // is 358, and each button gets (358 - 12) / 2 = 173. The preview takes half the root's height,
    // 422 on a root 844 high.
    ui::Constraint::activate({
        save->centerYAnchor().constraintEqualTo(back->centerYAnchor()),
        save->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        save->heightAnchor().constraintEqualToConstant(kSaveHeight),
        preview->topAnchor().constraintEqualTo(back->bottomAnchor(), kGap / 2),
        preview->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        preview->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        preview->heightAnchor().constraintEqualTo(root->heightAnchor(), kPreviewShare, 0),
        row->topAnchor().constraintEqualTo(preview->bottomAnchor(), kGap),
        row->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        row->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        row->heightAnchor().constraintEqualToConstant(kButtonHeight),
        prompt->topAnchor().constraintEqualTo(row->topAnchor()),
        prompt->bottomAnchor().constraintEqualTo(row->bottomAnchor()),
        prompt->leadingAnchor().constraintEqualTo(row->leadingAnchor()),
        prompt->trailingAnchor().constraintEqualTo(change->leadingAnchor(), -kGap),
        change->topAnchor().constraintEqualTo(row->topAnchor()),
        change->bottomAnchor().constraintEqualTo(row->bottomAnchor()),
        change->trailingAnchor().constraintEqualTo(row->trailingAnchor()),
        change->widthAnchor().constraintEqualTo(prompt->widthAnchor()),
        fullWidthChange->topAnchor().constraintEqualTo(row->topAnchor()),
        fullWidthChange->bottomAnchor().constraintEqualTo(row->bottomAnchor()),
        fullWidthChange->leadingAnchor().constraintEqualTo(row->leadingAnchor()),
        fullWidthChange->trailingAnchor().constraintEqualTo(row->trailingAnchor()),
    });

    // The cast gives null for a null owner as well as for one of another type.
    if (auto* screen = dynamic_cast<AIGenerateResultViewController*>(owner)) {
        screen->preview = preview;
        screen->saveButton = save;
        screen->buttonContainerView = row;
        screen->promptButton = prompt;
        screen->changePhotoButton = change;
        screen->fullWidthChangePhotoButton = fullWidthChange;
        back->addTarget(*screen, &AIGenerateResultViewController::back, ui::ControlEvent::TouchUpInside);
        save->addTarget(*screen, &AIGenerateResultViewController::saveButtonClick,
                        ui::ControlEvent::TouchUpInside);
        prompt->addTarget(*screen, &AIGenerateResultViewController::editPromptButtonClick,
                          ui::ControlEvent::TouchUpInside);
        // Both change buttons run the same handler, so the controller need not know which of them
        // is showing.
        for (const auto& button : {change, fullWidthChange}) {
            button->addTarget(*screen, &AIGenerateResultViewController::changePhotoButtonClick,
                              ui::ControlEvent::TouchUpInside);
        }
    }
    // The root alone is returned; the other views are reached through it as its descendants.
    return {root};
}

} // namespace avatar
