/*
 * Builds the swatch cell in code: two stacked labels that fill the content view and an image
 * centred over them. The subviews are added from back to front and then handed to the cell's
 * members, and awakeFromInterface runs last, once the cell is complete. The owner argument is
 * ignored, and the returned list holds just the cell.
 */
#include "InnerTextStyleCellInterface.h"

#include <text/Style/InnerTextStyleCell.h>

#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

namespace text {

namespace {

constexpr double kImageSide = 20;

// Pins all four edges to the container, so that the label follows the cell's size. Callers add the
// view to the container first.
void fill(ui::View& view, ui::View& container) {
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::Constraint::activate({view.leadingAnchor().constraintEqualTo(container.leadingAnchor()),
                              view.trailingAnchor().constraintEqualTo(container.trailingAnchor()),
                              view.topAnchor().constraintEqualTo(container.topAnchor()),
                              view.bottomAnchor().constraintEqualTo(container.bottomAnchor())});
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> innerTextStyleCellInterface(ui::Object*) {
    auto cell = ui::make<InnerTextStyleCell>(gfx::Rect{0, 0, 36, 40});
    auto& content = *cell->contentView();

    auto shadow = ui::make<ui::Label>();
    shadow->setTextAlignment(gfx::TextAlignment::Center);
    content.addSubview(shadow);
    fill(*shadow, content);

    auto text = ui::make<ui::Label>();
    text->setTextAlignment(gfx::TextAlignment::Center);
    content.addSubview(text);
    fill(*text, content);

    auto image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
    content.addSubview(image);
    ui::Constraint::activate({image->centerXAnchor().constraintEqualTo(content.centerXAnchor()),
                              image->centerYAnchor().constraintEqualTo(content.centerYAnchor()),
                              image->widthAnchor().constraintEqualToConstant(kImageSide),
                              image->heightAnchor().constraintEqualToConstant(kImageSide)});

    // The style view reads these members through lock(), so they don't keep the views alive; the
    // content view does.
    cell->imageView = image;
    cell->shadowLabel = shadow;
    cell->textLabel = text;
    cell->awakeFromInterface();
    return {cell};
}

} // namespace text
