#pragma once

#include <ui/Button.h>
#include <ui/ControlEvent.h>

#include <memory>

namespace ui {
class Label;
}

namespace panels {

// The top row of the editor's setting sheets: the cancel cross at the leading side, the confirm tick at
// the trailing side and the sheet's title centred between them. Main thread only.
struct SheetHeader {
    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Button> confirmButton;
    std::shared_ptr<ui::Label> title;

    // The buttons ("edit_panel_cancel", "edit_panel_confirm", labelled "cancel" and "confirm") and the
    // title (semibold 16 in the text colour, centred).
    static SheetHeader make();

    // Lays the row out at the top of a sheet `width` wide: the buttons `buttonSide` square, 8 points in
    // from the sides and centred in `rowHeight`; the title as tall as the row, as far from each side as
    // the buttons reach.
    void layout(double width, double rowHeight, double buttonSide) const;

    // Sends the buttons' taps to the panel's handleCancelButtonClick and handleConfirmButtonClick.
    template <typename Panel> void connect(Panel& panel) const {
        cancelButton->addTarget(panel, &Panel::handleCancelButtonClick, ui::ControlEvent::TouchUpInside);
        confirmButton->addTarget(panel, &Panel::handleConfirmButtonClick, ui::ControlEvent::TouchUpInside);
    }
};

} // namespace panels
