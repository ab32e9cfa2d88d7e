/*
 * Builds the view tree of the prompt editing page in code and connects it to its owner. A back
 * button and title sit at the top, while the field, chips and generate button share one input area
 * tied to the bottom edge. That area is not linked to the title, so the controller can raise it
 * above the keyboard through a single constraint while the title stays in place. The controls and
 * that constraint are stored in the owner, which needs them once its view has loaded.
 */
#include "AIPromptEditViewControllerInterface.h"

#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarPromptListView.h>
#include <ai/AutoSizeTextView.h>
#include <ai/shared/AIPromptEditViewController.h>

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

#include <gfx/Font.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kMargin = 16;
constexpr double kTitleHeight = 24;
// Used as an exact height below, so the field does not grow past 120 through these constraints.
constexpr double kFieldMinHeight = 120;
constexpr double kGap = 12;
constexpr double kButtonAreaHeight = 80;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiPromptEditViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);

    auto back = foundation::TopBar::makeBackButton();

    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::bold(18));
    title->setTextColor(foundation::ColorUtilities::text1());

    // The field, the chips and the button move up together with the keyboard.
    auto inputArea = ui::make<ui::View>();
    auto field = ui::make<AutoSizeTextView>();
    field->setAccessibilityIdentifier("prompt");
    // The 390 wide frames are starting sizes; the constraints below set the final ones.
    auto chips = ui::make<AIAvatarPromptListView>(gfx::Rect{0, 0, 390, AIAvatarPromptListView::kChipHeight});
    auto generate = ui::make<AIAvatarGenerateButton>(gfx::Rect{0, 0, 390, kButtonAreaHeight});

    // The list type is spelled out because the views have different classes and must all convert
    // to the base pointer.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{back, title, inputArea}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{field, chips, generate}) {
        // Leaves position and size to the constraints alone.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        inputArea->addSubview(view);
    }

    // Reads as root bottom = input area bottom + constant, so a positive constant moves the area
    // up. Swapping the two sides would turn the keyboard shift in keyboardWillChange() downwards.
    auto bottom = root->bottomAnchor().constraintEqualTo(inputArea->bottomAnchor(), 0);
    ui::Constraint::activate(foundation::TopBar::placeBackButton(*back, *root, foundation::kBackButtonTop));
    // The input area gets its height from its contents: 120 for the field, 12, the chip row, 12
    // and 80 for the button, which is 224 plus kChipHeight. Its top follows from the bottom edge,
    // so a taller chip row pushes the field upwards.
    ui::Constraint::activate({
        title->topAnchor().constraintEqualTo(back->bottomAnchor(), kMargin),
        title->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        title->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        title->heightAnchor().constraintEqualToConstant(kTitleHeight),
        inputArea->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        inputArea->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bottom,
        field->topAnchor().constraintEqualTo(inputArea->topAnchor()),
        field->leadingAnchor().constraintEqualTo(inputArea->leadingAnchor(), kMargin),
        field->trailingAnchor().constraintEqualTo(inputArea->trailingAnchor(), -kMargin),
        field->heightAnchor().constraintEqualToConstant(kFieldMinHeight),
        chips->topAnchor().constraintEqualTo(field->bottomAnchor(), kGap),
        chips->leadingAnchor().constraintEqualTo(inputArea->leadingAnchor()),
        chips->trailingAnchor().constraintEqualTo(inputArea->trailingAnchor()),
        chips->heightAnchor().constraintEqualToConstant(AIAvatarPromptListView::kChipHeight),
        generate->topAnchor().constraintEqualTo(chips->bottomAnchor(), kGap),
        generate->leadingAnchor().constraintEqualTo(inputArea->leadingAnchor()),
        generate->trailingAnchor().constraintEqualTo(inputArea->trailingAnchor()),
        generate->heightAnchor().constraintEqualToConstant(kButtonAreaHeight),
        generate->bottomAnchor().constraintEqualTo(inputArea->bottomAnchor()),
    });

    // An owner of another type, or null, still gets the view tree, but no controls are stored and
    // the back button gets no action here.
    if (auto* page = dynamic_cast<AIPromptEditViewController*>(owner)) {
        page->promptTitleLabel = title;
        page->bottomConstraint = bottom;
        page->promptListView = chips;
        page->textView = field;
        page->generateButton = generate;
        back->addTarget(*page, &AIPromptEditViewController::back, ui::ControlEvent::TouchUpInside);
    }
    // The root is enough, as the other views hang below it.
    return {root};
}

} // namespace ai
