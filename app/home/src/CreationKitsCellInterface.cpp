/*
 * Builds a kit cell in code: it makes the views, stores them as the cell's outlets, nests them and
 * pins them with constraints. Only the icon lives inside the container; the title and both badges
 * are the cell's own subviews. The cell's awakeFromInterface() runs last, because it styles the
 * outlets set here.
 */
#include "CreationKitsCellInterface.h"

#include <home/CreationKitsCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace home {

namespace {

// Fixed, so the title takes what is left of the cell's height: a cell 80 points tall leaves it 80
// - 48 - 5 - 3 = 24.
constexpr double kContainerHeight = 48;
constexpr double kIconSide = 28;
constexpr double kLabelGap = 5;
constexpr double kLabelInset = 5;
constexpr double kLabelBottom = 3;
constexpr double kBadgeSide = 16;
constexpr double kTryBadgeWidth = 34;

} // namespace

std::vector<std::shared_ptr<ui::Object>> creationKitsCellInterface(ui::Object*) {
    auto cell = ui::make<CreationKitsCell>();
    cell->containerView = ui::make<ui::View>();
    cell->containerView->setBackgroundColor(foundation::ColorUtilities::background1());
    cell->imageView = ui::make<ui::ImageView>();
    cell->imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->label = ui::make<ui::Label>();
    cell->label->setFont(foundation::ScreenFonts::semibold(10));
    cell->label->setTextColor(foundation::ColorUtilities::text1());
    cell->label->setTextAlignment(gfx::TextAlignment::Center);
    cell->label->setNumberOfLines(2);
    cell->typeIcon = ui::make<ui::ImageView>();
    // Both badges start hidden and have no image yet, so a cell that gets neither shows a plain
    // kit.
    cell->typeIcon->setHidden(true);
    cell->tryIcon = ui::make<ui::ImageView>();
    cell->tryIcon->setHidden(true);

    // Later subviews draw above earlier ones, which puts the badges over the container's top right
    // corner.
    cell->addSubview(cell->containerView);
    cell->containerView->addSubview(cell->imageView);
    cell->addSubview(cell->label);
    cell->addSubview(cell->typeIcon);
    cell->addSubview(cell->tryIcon);
    // Without this, the views' autoresizing masks would become constraints of their own and clash
    // with the ones below. The cell itself is left out and keeps the frame it is given.
    for (ui::View* view :
         std::initializer_list<ui::View*>{cell->containerView.get(), cell->imageView.get(), cell->label.get(),
                                          cell->typeIcon.get(), cell->tryIcon.get()})
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    ui::View& root = *cell;
    ui::View& container = *cell->containerView;
    // Activated only after the views are nested, since a constraint between two views needs a
    // common ancestor. Trailing and bottom offsets are negative to point inwards: in a cell 90
    // points wide the title runs from 5 to 85.
    ui::Constraint::activate({
        container.topAnchor().constraintEqualTo(root.topAnchor()),
        container.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        container.trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        container.heightAnchor().constraintEqualToConstant(kContainerHeight),
        cell->imageView->centerXAnchor().constraintEqualTo(container.centerXAnchor()),
        cell->imageView->centerYAnchor().constraintEqualTo(container.centerYAnchor()),
        cell->imageView->widthAnchor().constraintEqualToConstant(kIconSide),
        cell->imageView->heightAnchor().constraintEqualToConstant(kIconSide),
        cell->label->topAnchor().constraintEqualTo(container.bottomAnchor(), kLabelGap),
        cell->label->leadingAnchor().constraintEqualTo(root.leadingAnchor(), kLabelInset),
        cell->label->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -kLabelInset),
        // The title's area reaches the bottom of the item, whose height the tallest title sets.
        cell->label->bottomAnchor().constraintEqualTo(root.bottomAnchor(), -kLabelBottom),
        cell->typeIcon->topAnchor().constraintEqualTo(root.topAnchor(), 2),
        cell->typeIcon->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -2),
        cell->typeIcon->widthAnchor().constraintEqualToConstant(kBadgeSide),
        cell->typeIcon->heightAnchor().constraintEqualToConstant(kBadgeSide),
        // Inside the kit's own corner: the next kit is drawn above anything that reaches into it.
        cell->tryIcon->topAnchor().constraintEqualTo(root.topAnchor()),
        cell->tryIcon->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        cell->tryIcon->widthAnchor().constraintEqualToConstant(kTryBadgeWidth),
        cell->tryIcon->heightAnchor().constraintEqualToConstant(kBadgeSide),
    });
    // Called by hand once the outlets are connected; any earlier it would find them null and skip
    // the corners, the shadow and the title's shrinking.
    cell->awakeFromInterface();
    return {cell};
}

} // namespace home
