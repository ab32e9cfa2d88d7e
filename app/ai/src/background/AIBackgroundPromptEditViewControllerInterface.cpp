/*
 * Builds the view tree of the background prompt page in code and returns its root. Views are
 * created, added to the root, constrained and, last, handed to the owner if it is the matching
 * controller. The two aspect constraints are handed over as well, because the controller swaps
 * them when the ratio changes. The controls below the preview keep their place whatever that ratio
 * is.
 */
#include "AIBackgroundPromptEditViewControllerInterface.h"

#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarPromptListView.h>
#include <ai/AutoSizeTextView.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/PageBanner.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/LayoutAxis.h>

#include <gfx/Font.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kMargin = 16;
// Serves twice, as the preview's greatest height and as the space kept free above the title, so
// both change together.
constexpr double kPreviewHeight = 280;
constexpr double kTitleHeight = 24;
constexpr double kGap = 12;
constexpr double kButtonAreaHeight = 80;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiBackgroundPromptEditViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);

    auto back = ui::make<ui::Button>();
    back->setAccessibilityLabel("Back");
    back->setAccessibilityIdentifier("back");

    // The composition, as large as the room above the prompt allows at its own ratio.
    auto preview = ui::make<ui::View>();
    auto image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    image->setAccessibilityIdentifier("input");
    // The frame follows the ratio, never the picture's own size.
    for (auto axis : {ui::LayoutAxis::Horizontal, ui::LayoutAxis::Vertical}) {
        image->setContentCompressionResistancePriority(ui::LayoutPriority{1}, axis);
        image->setContentHuggingPriority(ui::LayoutPriority{1}, axis);
    }

    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::bold(18));
    title->setTextColor(foundation::ColorUtilities::text1());

    auto field = ui::make<AutoSizeTextView>();
    field->setAccessibilityIdentifier("prompt");
    // The 390-point widths here and on the next line are starting values; the constraints below
    // tie both views to the root's edges.
    auto chips = ui::make<AIAvatarPromptListView>(gfx::Rect{0, 0, 390, AIAvatarPromptListView::kChipHeight});
    auto generate = ui::make<AIAvatarGenerateButton>(gfx::Rect{0, 0, 390, kButtonAreaHeight});

    auto banner = foundation::PageBanner::make(*root);

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             back, preview, title, field, chips, generate, banner.view}) {
        // Without this, each view's frame would be turned into constraints that conflict with the
        // ones activated below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    // The image sits inside the preview rather than the root, so it is handled apart from the
    // loop.
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
    preview->addSubview(image);

    // Both ratios start out square. They use the same priority as replaceAspect in the controller,
    // so a swap changes the ratio but not how it ranks against the other constraints.
    auto previewAspect = preview->widthAnchor().constraintEqualTo(preview->heightAnchor(), 1, 0);
    previewAspect->setPriority(ui::LayoutPriority::defaultLow);
    auto imageAspect = image->widthAnchor().constraintEqualTo(image->heightAnchor(), 1, 0);
    imageAspect->setPriority(ui::LayoutPriority::defaultLow);
    // The largest size the ratio allows: both sides reach for their limits below the ratio's priority.
    auto previewFullWidth = preview->widthAnchor().constraintEqualTo(root->widthAnchor(), 1, -2 * kMargin);
    // The strengths work in three steps: the required limits cap the size, the ratio comes next,
    // and these two weakest constraints pull outward. A root 390 wide caps the preview at 358 by
    // 280, so a ratio of 1 gives 280 by 280 and a ratio of 2 gives 358 by 179.
    previewFullWidth->setPriority(ui::LayoutPriority{200});
    auto previewFullHeight = preview->heightAnchor().constraintEqualToConstant(kPreviewHeight);
    previewFullHeight->setPriority(ui::LayoutPriority{200});

    // Activation comes after the views were added, since constraints need a common ancestor. The
    // title hangs 304 points (12 * 2 + 280) below the back button instead of following the
    // preview's bottom, so a flat preview leaves a gap and does not pull the controls up. The
    // prompt field and chips follow the title from the top, while the generate button stands on
    // the banner at the bottom.
    ui::Constraint::activate({
        back->topAnchor().constraintEqualTo(root->topAnchor(), kMargin + 28),
        back->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin / 2),
        back->widthAnchor().constraintEqualToConstant(foundation::kBackButtonSide),
        back->heightAnchor().constraintEqualToConstant(foundation::kBackButtonSide),
        preview->topAnchor().constraintEqualTo(back->bottomAnchor(), kGap),
        preview->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        preview->widthAnchor().constraintLessThanOrEqualTo(root->widthAnchor(), -2 * kMargin),
        preview->heightAnchor().constraintLessThanOrEqualToConstant(kPreviewHeight),
        previewAspect,
        previewFullWidth,
        previewFullHeight,
        image->topAnchor().constraintEqualTo(preview->topAnchor()),
        image->bottomAnchor().constraintEqualTo(preview->bottomAnchor()),
        image->leadingAnchor().constraintEqualTo(preview->leadingAnchor()),
        image->trailingAnchor().constraintEqualTo(preview->trailingAnchor()),
        imageAspect,
        title->topAnchor().constraintEqualTo(back->bottomAnchor(), kGap * 2 + kPreviewHeight),
        title->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        title->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        title->heightAnchor().constraintEqualToConstant(kTitleHeight),
        field->topAnchor().constraintEqualTo(title->bottomAnchor(), kGap),
        field->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        field->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        field->heightAnchor().constraintEqualToConstant(120),
        chips->topAnchor().constraintEqualTo(field->bottomAnchor(), kGap),
        chips->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        chips->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        chips->heightAnchor().constraintEqualToConstant(AIAvatarPromptListView::kChipHeight),
        generate->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        generate->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        generate->heightAnchor().constraintEqualToConstant(kButtonAreaHeight),
        generate->bottomAnchor().constraintEqualTo(banner.view->topAnchor()),
    });
    // The banner brings its own position constraints; the generate button's bottom edge depends on
    // them.
    ui::Constraint::activate(banner.placement(*root));

    // The cast gives null for a null owner or one of another class; the tree is then returned
    // without being connected to anything.
    if (auto* step = dynamic_cast<AIBackgroundPromptEditViewController*>(owner)) {
        step->backButton = back;
        step->previewContainerView = preview;
        step->inputImageView = image;
        // The controller must receive the very constraints activated above. Otherwise its first
        // setAspectRatio would leave the square ratio active beside the new one.
        step->aspectRatioConstraint = previewAspect;
        step->inputImageViewConstraint = imageAspect;
        step->promptTitleLabel = title;
        step->textView = field;
        step->promptListView = chips;
        step->generateButton = generate;
        banner.attach(*step);
        back->addTarget(*step, &AIBackgroundPromptEditViewController::back, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace ai
