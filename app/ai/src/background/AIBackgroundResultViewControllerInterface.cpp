/*
 * Builds the page's view tree in code and connects it to its controller in one pass. The views are
 * created and styled first, then added to one root, then placed by constraints that refer to the
 * root and to each other, so adding has to come before activating. Only at the end is the owner
 * looked at: a matching controller receives the views and the button actions, while another owner
 * still gets the laid-out tree with nothing connected. No text for the title, the prompt or the
 * save button is set here.
 */
#include "AIBackgroundResultViewControllerInterface.h"

#include <ai/AIAvatarGenerateButton.h>
#include <ai/background/AIBackgroundResultViewController.h>

#include <photos/PreviewResultView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/KOAnimationView.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>
#include <foundation/TopBar.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kMargin = 16;
// Measured from the root's top edge. The back button therefore spans 44 to 88, and the preview
// starts one gap lower, at 100.
constexpr double kBarTop = 44;
constexpr double kBarHeight = 44;
// Save is at least this wide, and as wide as its title and this much on each side need.
constexpr double kSaveWidth = 88;
constexpr double kSaveTitleInset = 12;
constexpr double kSaveHeight = 36;
constexpr double kGap = 12;
constexpr double kTitleHeight = 24;
constexpr double kPromptHeight = 44;
constexpr double kExpandWidth = 96;
constexpr double kExpandHeight = 32;
constexpr double kButtonAreaHeight = 80;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiBackgroundResultViewControllerInterface(ui::Object* owner) {
    // The root is left out of the loop below that turns autoresizing translation off, so it keeps
    // working from this frame while its subviews depend on constraints.
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);

    auto back = ui::make<ui::Button>();
    foundation::ExitMark::apply(*back, "result_back");
    // The label is what a screen reader speaks; the identifier is not spoken and serves to find
    // the button in UI tests.
    back->setAccessibilityLabel("Back");
    back->setAccessibilityIdentifier("back");

    auto save = ui::make<ui::Button>();
    save->setAccessibilityIdentifier("save");
    save->setBackgroundColor(foundation::ColorUtilities::mainColor());
    save->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    save->titleLabel()->setFont(foundation::ScreenFonts::semibold(15));
    // Half the height, 36 / 2 = 18, gives fully rounded ends whatever width the title leads to.
    save->layer()->setCornerRadius(kSaveHeight / 2);

    // Only a starting size, since the constraints below decide the final one. Its width equals
    // what they give on a root 390 wide: 390 - 2 * 16 = 358.
    auto preview = ui::make<photos::PreviewResultView>(gfx::Rect{0, 0, 358, 480});

    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::bold(16));
    title->setTextColor(foundation::ColorUtilities::text1());

    auto prompt = ui::make<ui::Label>();
    prompt->setFont(gfx::Font::systemFont(14));
    prompt->setTextColor(foundation::ColorUtilities::text2());
    // Goes with the fixed prompt height: the label does not grow for longer text, so the preview
    // above keeps its size.
    prompt->setNumberOfLines(2);
    prompt->setAccessibilityIdentifier("prompt");

    // The title and the prompt together open the prompt page.
    auto edit = ui::make<ui::Button>();
    edit->setAccessibilityIdentifier("edit prompt");

    // The looping animation is the expand button's face.
    auto expand = ui::make<ui::Button>();
    expand->setAccessibilityIdentifier("expand");
    auto animation = ui::make<foundation::KOAnimationView>(gfx::Rect{0, 0, kExpandWidth, kExpandHeight});
    // Without this the animation, which covers the whole button, would receive the touches and the
    // expand action would not fire.
    animation->setUserInteractionEnabled(false);
    // The animation is a child of the button and not of the root, so the loop below does not do
    // this for it.
    animation->setTranslatesAutoresizingMaskIntoConstraints(false);
    expand->addSubview(animation);

    auto generate = ui::make<AIAvatarGenerateButton>(gfx::Rect{0, 0, 390, kButtonAreaHeight});

    // The order is also the stacking order. The edit button comes after the title and the prompt
    // so that it lies above them and takes their touches.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             back, save, preview, title, prompt, edit, expand, generate}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    // The list below gives the save button a height, a trailing edge and a vertical centre but no
    // width, so its width has to come from these constraints.
    ui::Constraint::activate(
        foundation::TopBar::fitTitleButton(*save, *back, kSaveWidth, kSaveTitleInset, kGap));
    // The lower part is chained upwards from the root's bottom and the preview takes what is left.
    // On a root 844 high the generate button spans 752 to 832, the prompt 696 to 740 and the title
    // 666 to 690, so the preview runs from 100 to 654. The edit button stretches from the title's
    // top to the prompt's bottom and ends where the title does, one gap before the expand button,
    // so the two buttons do not overlap.
    ui::Constraint::activate({
        back->topAnchor().constraintEqualTo(root->topAnchor(), kBarTop),
        back->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin / 2),
        back->widthAnchor().constraintEqualToConstant(kBarHeight),
        back->heightAnchor().constraintEqualToConstant(kBarHeight),
        save->centerYAnchor().constraintEqualTo(back->centerYAnchor()),
        save->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        save->heightAnchor().constraintEqualToConstant(kSaveHeight),
        preview->topAnchor().constraintEqualTo(back->bottomAnchor(), kGap),
        preview->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        preview->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        preview->bottomAnchor().constraintEqualTo(title->topAnchor(), -kGap),
        title->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        title->trailingAnchor().constraintEqualTo(expand->leadingAnchor(), -kGap),
        title->heightAnchor().constraintEqualToConstant(kTitleHeight),
        expand->centerYAnchor().constraintEqualTo(title->centerYAnchor()),
        expand->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        expand->widthAnchor().constraintEqualToConstant(kExpandWidth),
        expand->heightAnchor().constraintEqualToConstant(kExpandHeight),
        animation->topAnchor().constraintEqualTo(expand->topAnchor()),
        animation->bottomAnchor().constraintEqualTo(expand->bottomAnchor()),
        animation->leadingAnchor().constraintEqualTo(expand->leadingAnchor()),
        animation->trailingAnchor().constraintEqualTo(expand->trailingAnchor()),
        prompt->topAnchor().constraintEqualTo(title->bottomAnchor(), kGap / 2),
        prompt->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        prompt->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        prompt->heightAnchor().constraintEqualToConstant(kPromptHeight),
        prompt->bottomAnchor().constraintEqualTo(generate->topAnchor(), -kGap),
        edit->topAnchor().constraintEqualTo(title->topAnchor()),
        edit->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
        edit->trailingAnchor().constraintEqualTo(title->trailingAnchor()),
        edit->bottomAnchor().constraintEqualTo(prompt->bottomAnchor()),
        generate->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        generate->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        generate->heightAnchor().constraintEqualToConstant(kButtonAreaHeight),
        generate->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -kGap),
    });

    // The cast yields null for a null owner as well as for an owner of another type, and both skip
    // the connections.
    if (auto* page = dynamic_cast<AIBackgroundResultViewController*>(owner)) {
        page->backButton = back;
        page->saveButton = save;
        page->preview = preview;
        page->promptTitleLabel = title;
        page->promptValueLabel = prompt;
        page->editPromptButton = edit;
        page->expandButton = expand;
        page->animationView = animation;
        // The generate view is only handed over; unlike the four buttons it gets no target here.
        page->generateView = generate;
        back->addTarget(*page, &AIBackgroundResultViewController::back, ui::ControlEvent::TouchUpInside);
        save->addTarget(*page, &AIBackgroundResultViewController::saveButtonClick,
                        ui::ControlEvent::TouchUpInside);
        edit->addTarget(*page, &AIBackgroundResultViewController::editPromptButtonClick,
                        ui::ControlEvent::TouchUpInside);
        expand->addTarget(*page, &AIBackgroundResultViewController::showExpand,
                          ui::ControlEvent::TouchUpInside);
    }
    // The root alone is returned, as the other views hang below it.
    return {root};
}

} // namespace ai
