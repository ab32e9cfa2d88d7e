/*
 * Builds the swatch cell in code: a 36 × 40 cell whose content view holds a centred 20 × 20 image
 * view, which the cell also receives as its imageView.
 */
#include "TextColorCellInterface.h"

#include <text/Style/TextColorCell.h>

#include <ui/Constraint.h>
#include <ui/ImageView.h>

namespace text {

namespace {

constexpr double kImageSide = 20;

} // namespace

std::vector<std::shared_ptr<ui::Object>> textColorCellInterface(ui::Object*) {
    auto cell = ui::make<TextColorCell>(gfx::Rect{0, 0, 36, 40});
    auto image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Without this the image view's autoresizing mask would become constraints of its own and
    // conflict with the four below.
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
    cell->contentView()->addSubview(image);
    ui::Constraint::activate({image->centerXAnchor().constraintEqualTo(cell->contentView()->centerXAnchor()),
                              image->centerYAnchor().constraintEqualTo(cell->contentView()->centerYAnchor()),
                              image->widthAnchor().constraintEqualToConstant(kImageSide),
                              image->heightAnchor().constraintEqualToConstant(kImageSide)});
    cell->imageView = image;
    return {cell};
}

} // namespace text
