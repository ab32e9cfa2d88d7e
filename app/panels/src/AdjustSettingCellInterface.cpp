/*
 * Builds the settings cell in code. It creates the icon view, the dot and the title, pins them
 * inside the content view and stores them in the cell's fields. The fields have to be filled
 * before awakeFromNib runs, as they would be for a cell loaded from a nib.
 */
#include "AdjustSettingCellInterface.h"

#include <panels/AdjustSettingCell.h>

#include <foundation/ScreenFonts.h>

#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

namespace panels {

namespace {

constexpr double kIconSide = 24;
constexpr double kIconTop = 6;
constexpr double kDotSide = 4;
constexpr double kDotGap = 2;
constexpr double kTitleGap = 4;
constexpr double kTitleHeight = 14;
constexpr double kTitleFontSize = 10;

} // namespace

std::vector<std::shared_ptr<ui::Object>> adjustSettingCellInterface(ui::Object*) {
    // Down the 52-point height the parts take 6 + 24 + 4 + 14 = 48, leaving 4 below the title.
    // Across the 68 points the icon spans 22 to 46 and the dot 48 to 52.
    auto cell = ui::make<AdjustSettingCell>(gfx::Rect{0, 0, 68, 52});
    const auto& content = cell->contentView();
    auto image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::Center);
    auto dot = ui::make<ui::View>();
    dot->layer()->setCornerRadius(kDotSide / 2);
    dot->setHidden(true);
    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::medium(kTitleFontSize));
    title->setTextAlignment(gfx::TextAlignment::Center);
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{image, dot, title}) {
        // With this left on, the view's frame would be turned into constraints of its own that
        // clash with the ones activated below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(view);
    }
    ui::Constraint::activate({
        image->topAnchor().constraintEqualTo(content->topAnchor(), kIconTop),
        image->centerXAnchor().constraintEqualTo(content->centerXAnchor()),
        image->widthAnchor().constraintEqualToConstant(kIconSide),
        image->heightAnchor().constraintEqualToConstant(kIconSide),
        dot->leadingAnchor().constraintEqualTo(image->trailingAnchor(), kDotGap),
        dot->topAnchor().constraintEqualTo(image->topAnchor()),
        dot->widthAnchor().constraintEqualToConstant(kDotSide),
        dot->heightAnchor().constraintEqualToConstant(kDotSide),
        title->topAnchor().constraintEqualTo(image->bottomAnchor(), kTitleGap),
        title->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        title->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        title->heightAnchor().constraintEqualToConstant(kTitleHeight),
    });
    cell->imageView = image;
    cell->statusView = dot;
    cell->titleLabel = title;
    cell->awakeFromNib();
    return {cell};
}

} // namespace panels
