/*
 * Creates the title row shared by setting sheets and places its two buttons and title by frame for
 * whatever width the sheet passes in.
 */
#include "SheetHeader.h"

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>

#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <algorithm>

namespace panels {

namespace {

constexpr double kButtonMargin = 8;

} // namespace

SheetHeader SheetHeader::make() {
    SheetHeader header;
    header.cancelButton = foundation::ExitMark::makeButton("edit_panel_cancel", "cancel");
    header.confirmButton = foundation::ExitMark::makeButton("edit_panel_confirm", "confirm");
    header.title = ui::make<ui::Label>();
    header.title->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Semibold));
    header.title->setTextColor(foundation::ColorUtilities::text1());
    header.title->setTextAlignment(gfx::TextAlignment::Center);
    return header;
}

// For width 390, row height 50 and button side 44, the buttons sit at y 3 with x 8 and 338, and
// the title starts at 60 and is 270 wide. Below a width of 120 the title's width would turn
// negative, so it is held at 0.
void SheetHeader::layout(double width, double rowHeight, double buttonSide) const {
    const double buttonY = (rowHeight - buttonSide) / 2;
    cancelButton->setFrame({kButtonMargin, buttonY, buttonSide, buttonSide});
    confirmButton->setFrame({width - kButtonMargin - buttonSide, buttonY, buttonSide, buttonSide});
    const double titleX = 2 * kButtonMargin + buttonSide;
    title->setFrame({titleX, 0, std::max(0.0, width - 2 * titleX), rowHeight});
}

} // namespace panels
