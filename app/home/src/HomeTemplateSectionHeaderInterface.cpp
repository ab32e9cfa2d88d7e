/*
 * Builds the section header in code: an icon, a title and a more button in one row, held in place
 * by constraints. The outlets and the button's action are connected to the header itself, so the
 * owner argument is not used. The returned list has the header as its one entry, and
 * HomeViewController's header factory takes the first entry.
 */
#include "HomeTemplateSectionHeaderInterface.h"

#include <home/HomeTemplateSectionHeader.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace home {

namespace {

constexpr double kIconSide = 20;
constexpr double kTitleGap = 6;
constexpr double kButtonWidth = 44;
constexpr double kButtonHeight = 30;

} // namespace

std::vector<std::shared_ptr<ui::Object>> homeTemplateSectionHeaderInterface(ui::Object*) {
    auto header = ui::make<HomeTemplateSectionHeader>();
    header->iconImageView = ui::make<ui::ImageView>();
    header->iconImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    header->titleLabel = ui::make<ui::Label>();
    header->titleLabel->setFont(foundation::ScreenFonts::semibold(16));
    header->titleLabel->setTextColor(foundation::ColorUtilities::text1());
    auto button = ui::make<ui::Button>();
    button->setImage(ui::ImageAssets::named("home_more"), ui::ControlState::Normal);
    button->addTarget(*header, &HomeTemplateSectionHeader::buttonClick, ui::ControlEvent::TouchUpInside);
    // Users of this outlet call `lock` on it, so it is a weak reference. The local `button` has to
    // keep the button alive until the header takes it as a subview.
    header->button = button;

    header->addSubview(header->iconImageView);
    header->addSubview(header->titleLabel);
    header->addSubview(button);
    // Otherwise each view's autoresizing mask would be turned into constraints that conflict with
    // those below. The casts give the list a single element type, since the three pointers are of
    // different classes.
    for (ui::View* view :
         {static_cast<ui::View*>(header->iconImageView.get()),
          static_cast<ui::View*>(header->titleLabel.get()), static_cast<ui::View*>(button.get())})
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::View& root = *header;
    // Comes after the addSubview calls, because constraints between views need a common ancestor.
    // In a header 300 wide the title can take up to 300 - 20 - 6 - 6 - 44 = 224 points. Its
    // trailing edge is only bounded, so a short title keeps its natural width and a long one stops
    // before the button.
    ui::Constraint::activate({
        header->iconImageView->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        header->iconImageView->centerYAnchor().constraintEqualTo(root.centerYAnchor()),
        header->iconImageView->widthAnchor().constraintEqualToConstant(kIconSide),
        header->iconImageView->heightAnchor().constraintEqualToConstant(kIconSide),
        header->titleLabel->leadingAnchor().constraintEqualTo(header->iconImageView->trailingAnchor(),
                                                              kTitleGap),
        header->titleLabel->centerYAnchor().constraintEqualTo(root.centerYAnchor()),
        header->titleLabel->trailingAnchor().constraintLessThanOrEqualTo(button->leadingAnchor(), -kTitleGap),
        button->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        button->centerYAnchor().constraintEqualTo(root.centerYAnchor()),
        button->widthAnchor().constraintEqualToConstant(kButtonWidth),
        button->heightAnchor().constraintEqualToConstant(kButtonHeight),
    });
    return {header};
}

} // namespace home
