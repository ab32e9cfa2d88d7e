/*
 * Builds the tile in code instead of loading it from an interface file: creates the cell and its
 * three subviews, ties them together with constraints, fills the cell's outlets and then runs
 * awakeFromNib by hand. The result is a list with the cell as its one object.
 */
#include "FilterSettingCellInterface.h"

#include <panels/FilterSettingCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>
#include <foundation/ScreenFonts.h>

#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace panels {

namespace {

constexpr double kTitleHeight = 16;
constexpr double kTitleFontSize = 10;
constexpr double kBadgeSide = 12;
// Used with a minus sign below, which moves the badge inwards from the preview's trailing and
// bottom edges.
constexpr double kBadgeInset = 4;

} // namespace

std::vector<std::shared_ptr<ui::Object>> filterSettingCellInterface(ui::Object*) {
    // With 16 points kept for the title, a height of 76 leaves 60 for the preview, a square at
    // this width of 60.
    auto cell = ui::make<FilterSettingCell>(gfx::Rect{0, 0, 60, 76});
    const auto& content = cell->contentView();
    auto image = ui::make<foundation::NetworkImageView>();
    image->setBackgroundColor(foundation::ColorUtilities::gray92());
    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::medium(kTitleFontSize));
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setTextColor(foundation::ColorUtilities::text3());
    auto badge = ui::make<ui::ImageView>();
    badge->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The badge is added last, so it is drawn over the preview.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{image, title, badge}) {
        // Without this the views' own frames would turn into constraints that clash with those
        // activated below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(view);
    }
    ui::Constraint::activate({
        image->topAnchor().constraintEqualTo(content->topAnchor()),
        image->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        image->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        image->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -kTitleHeight),
        title->topAnchor().constraintEqualTo(image->bottomAnchor()),
        title->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        title->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        title->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
        badge->trailingAnchor().constraintEqualTo(image->trailingAnchor(), -kBadgeInset),
        badge->bottomAnchor().constraintEqualTo(image->bottomAnchor(), -kBadgeInset),
        badge->widthAnchor().constraintEqualToConstant(kBadgeSide),
        badge->heightAnchor().constraintEqualToConstant(kBadgeSide),
    });
    // The outlets must be filled before awakeFromNib, which rounds and clips the preview only when
    // imageView is set.
    cell->imageView = image;
    cell->titleLabel = title;
    cell->downloadStatus = badge;
    cell->awakeFromNib();
    return {cell};
}

} // namespace panels
