/*
 * Builds the crop screen's views in code and ties them to their controller. The views are created
 * first, then added to the root, then constrained, and finally handed to the owner as outlets.
 * This order matters because constraints between views need them in one hierarchy. The layout is
 * one vertical chain in which the crop view takes whatever height the other parts leave.
 */
#include "AIAvatarCropViewControllerInterface.h"

#include <avatar/AIAvatarAspectRatioListView.h>
#include <avatar/AIAvatarCropViewController.h>
#include <avatar/ImageCropView.h>

#include <ai/AIAvatarGenerateButton.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/PageBanner.h>
#include <foundation/TopBar.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <initializer_list>

namespace avatar {

namespace {

constexpr double kGap = 12;
constexpr double kButtonAreaHeight = 80;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiAvatarCropViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto back = foundation::TopBar::makeBackButton();

    auto title = foundation::TopBar::makeTitle();

    // The frames given here and below are only starting sizes; the constraints decide the final
    // ones.
    auto crop = ui::make<ImageCropView>(gfx::Rect{0, 0, 390, 500});
    crop->setAccessibilityIdentifier("crop");
    auto ratios =
        ui::make<AIAvatarAspectRatioListView>(gfx::Rect{0, 0, 390, AIAvatarAspectRatioListView::kItemHeight});
    auto generate = ui::make<ai::AIAvatarGenerateButton>(gfx::Rect{0, 0, 390, kButtonAreaHeight});

    auto banner = foundation::PageBanner::make(*root);

    // The order is also the stacking order, back to front: the crop view is added first and so
    // lies behind the others wherever they overlap.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{crop, back, title, ratios, generate, banner.view}) {
        // Left on, the toolkit would turn each starting frame into constraints of its own, which
        // would conflict with those activated below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    ui::Constraint::activate(foundation::TopBar::placeBackButton(*back, *root, foundation::kBackButtonTop));
    ui::Constraint::activate(foundation::TopBar::placeTitle(*title, *back, *root, kGap));
    // The generate button stands on the banner, the strip on the button, and the crop view fills
    // the space up to the back button. Three gaps of 12 and the button's 80 take 116 points plus
    // the strip's height; the rest is the crop view's, so a taller banner shrinks the crop view
    // alone. The negative constants place a bottom edge above the next view's top.
    ui::Constraint::activate({
        crop->topAnchor().constraintEqualTo(back->bottomAnchor(), kGap),
        crop->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        crop->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        crop->bottomAnchor().constraintEqualTo(ratios->topAnchor(), -kGap),
        ratios->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        ratios->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        ratios->heightAnchor().constraintEqualToConstant(AIAvatarAspectRatioListView::kItemHeight),
        ratios->bottomAnchor().constraintEqualTo(generate->topAnchor(), -kGap),
        generate->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        generate->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        generate->heightAnchor().constraintEqualToConstant(kButtonAreaHeight),
        generate->bottomAnchor().constraintEqualTo(banner.view->topAnchor()),
    });
    ui::Constraint::activate(banner.placement(*root));

    // With no owner, or one of another type, the cast gives null: the views are still built and
    // returned, but no outlet, banner or back action is connected.
    if (auto* screen = dynamic_cast<AIAvatarCropViewController*>(owner)) {
        banner.attach(*screen);
        screen->titleLabel = title;
        screen->cropImageView = crop;
        screen->aspectRatioListView = ratios;
        screen->generateButton = generate;
        back->addTarget(*screen, &AIAvatarCropViewController::back, ui::ControlEvent::TouchUpInside);
    }
    // Returning the root is enough, as it holds the other views as its subviews.
    return {root};
}

} // namespace avatar
