/*
 * Fills in the texts of the tip shown over the photo grid, passes its button's tap on to a
 * callback, and lets other touches through.
 */
#include <photos/PhotosAccessTipView.h>

#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>

namespace photos {

// The outlets are weak, so a part that is gone is skipped.
void PhotosAccessTipView::setupUI() {
    XibView::setupUI();
    if (auto label = tipsLabel.lock())
        label->setText(foundation::LanguageUtil::stringWithKey("photo_access_tip"));
    if (auto button = actionButton.lock())
        button->setTitle(foundation::LanguageUtil::stringWithKey("photo_access_setting"),
                         ui::ControlState::Normal);
}

// A touch on the bare view or its content gives no hit here, so that it can reach the views
// underneath; the button still gets its own.
ui::View* PhotosAccessTipView::hitTest(gfx::Point point, const ui::Event* event) {
    ui::View* hit = XibView::hitTest(point, event);
    if (hit == this || hit == mainContentView().get())
        return nullptr;
    return hit;
}

void PhotosAccessTipView::handleButtonClick() {
    if (buttonClick)
        buttonClick();
}

} // namespace photos
