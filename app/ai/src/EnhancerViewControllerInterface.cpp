/*
 * Builds the enhancer screen's views in code, lays them out with constraints and connects them to
 * the controller. The views must be in the root before the constraints that link them are
 * activated. If the owner is an EnhancerViewController, its outlets and button actions are set as
 * well. The root is returned and holds the other views.
 */
#include "EnhancerViewControllerInterface.h"

#include <ai/EnhancerComparedView.h>
#include <ai/EnhancerViewController.h>

#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/PageBanner.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kTopBarTop = 44;
constexpr double kButtonSide = 44;
constexpr double kMargin = 8;
// Works out to 44 + 44 + 12 = 100, so the pictures begin 12 points below the top buttons.
constexpr double kImagesTop = kTopBarTop + kButtonSide + 12;
constexpr double kCompareSide = 40;
constexpr double kBottomInsetHeight = 24;

} // namespace

// The owner may be null or of another type; the views are then built and returned without outlets
// or actions.
std::vector<std::shared_ptr<ui::Object>> enhancerViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);

    auto close = ui::make<ui::Button>();
    foundation::ExitMark::apply(*close, "edit_close");
    close->setAccessibilityIdentifier("close");
    auto save = ui::make<ui::Button>();
    foundation::ExitMark::apply(*save, "cutout_save");
    save->setAccessibilityIdentifier("save");
    auto images = ui::make<EnhancerComparedView>();
    auto compare = ui::make<ui::Button>();
    compare->setImage(ui::ImageAssets::named("enhancer_compare"), ui::ControlState::Normal);
    compare->setAccessibilityIdentifier("compare");
    auto bottomInsert = ui::make<ui::View>();
    auto banner = foundation::PageBanner::make(*root);

    // The order is the stacking order: images goes in first so that the compare button, which
    // overlaps it, lies above it and gets its touches. The list type is spelled out because the
    // elements are pointers to different view classes and need a common type.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             images, close, save, compare, bottomInsert, banner.view}) {
        // Without this, constraints made from the view's initial frame would conflict with the
        // ones below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    // The vertical chain fixes the picture area from both ends: its top is at 100, its bottom
    // meets the inset view, and that sits on the banner. If the banner starts at 750, the inset
    // begins at 726 and the pictures are 626 high. Trailing and bottom offsets are negative
    // because they point inwards.
    ui::Constraint::activate({
        close->topAnchor().constraintEqualTo(root->topAnchor(), kTopBarTop),
        close->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        close->widthAnchor().constraintEqualToConstant(kButtonSide),
        close->heightAnchor().constraintEqualToConstant(kButtonSide),
        save->topAnchor().constraintEqualTo(root->topAnchor(), kTopBarTop),
        save->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        save->widthAnchor().constraintEqualToConstant(kButtonSide),
        save->heightAnchor().constraintEqualToConstant(kButtonSide),
        images->topAnchor().constraintEqualTo(root->topAnchor(), kImagesTop),
        images->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        images->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        images->bottomAnchor().constraintEqualTo(bottomInsert->topAnchor()),
        compare->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -2 * kMargin),
        compare->bottomAnchor().constraintEqualTo(images->bottomAnchor(), -2 * kMargin),
        compare->widthAnchor().constraintEqualToConstant(kCompareSide),
        compare->heightAnchor().constraintEqualToConstant(kCompareSide),
        bottomInsert->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bottomInsert->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bottomInsert->heightAnchor().constraintEqualToConstant(kBottomInsetHeight),
        bottomInsert->bottomAnchor().constraintEqualTo(banner.view->topAnchor()),
    });
    // The banner supplies its own constraints. The inset view is tied to the banner's top, so the
    // pictures' height is settled only once these are active too.
    ui::Constraint::activate(banner.placement(*root));

    if (auto* screen = dynamic_cast<EnhancerViewController*>(owner)) {
        screen->imagesView = images;
        screen->compareButton = compare;
        screen->bottomInsertView = bottomInsert;
        banner.attach(*screen);
        close->addTarget(*screen, &EnhancerViewController::shouldClose, ui::ControlEvent::TouchUpInside);
        save->addTarget(*screen, &EnhancerViewController::save, ui::ControlEvent::TouchUpInside);
        // Pressing shows the original and releasing brings the split back. All three ways a touch
        // can end are bound to showCompared; if one were left out, sliding off the button or an
        // interruption would leave the split hidden.
        compare->addTarget(*screen, &EnhancerViewController::hideCompared, ui::ControlEvent::TouchDown);
        compare->addTarget(*screen, &EnhancerViewController::showCompared,
                           ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                               ui::ControlEvent::TouchCancel);
    }
    return {root};
}

} // namespace ai
