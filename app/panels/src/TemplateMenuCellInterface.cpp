/*
 * Builds the menu cell in code, with its subviews connected and its unselected colours applied.
 * The sizes are only starting values, which the cell's own layout replaces.
 */
#include "TemplateMenuCellInterface.h"

#include <panels/TemplateMenuCell.h>

#include <foundation/ScreenFonts.h>

#include <ui/Label.h>

#include <gfx/Font.h>

namespace panels {

std::vector<std::shared_ptr<ui::Object>> templateMenuCellInterface(ui::Object*) {
    auto cell = ui::make<TemplateMenuCell>(gfx::Rect{0, 0, 80, 32});
    auto container = ui::make<ui::View>(cell->contentView()->bounds());
    auto title = ui::make<ui::Label>(cell->contentView()->bounds());
    title->setFont(foundation::ScreenFonts::medium(14));
    title->setTextAlignment(gfx::TextAlignment::Center);
    // Added before the title so that the pill lies behind the text.
    cell->contentView()->addSubview(container);
    cell->contentView()->addSubview(title);
    cell->containerView = container;
    cell->titleLabel = title;
    // Must follow the two assignments above: it applies the colours, and would skip subviews not
    // yet connected.
    cell->setSelected(false);
    return {cell};
}

} // namespace panels
