// What closing the app's window would lose on the editor, and how the editor asks before losing it.
#include <editor/EditViewController.h>

#include <foundation/LanguageUtil.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>

namespace editor {

bool EditViewController::hasUnsavedWork() const {
    // An open panel counts on its own, because sheets such as opacity and shadow record their step
    // only on confirm, so the document does not know of those changes yet.
    return isPanelOpen() || m_document.isChangedSinceSave();
}

// Only builds the alert; presenting it is up to the caller. Cancel has no handler, so choosing it
// leaves the work untouched, while the exit button runs the discard action, if one was given.
std::shared_ptr<ui::AlertController> EditViewController::discardConfirmation(std::function<void()> discard) {
    using foundation::LanguageUtil;
    auto alert = ui::make<ui::AlertController>(LanguageUtil::stringWithKey("discard_title_edit"), "",
                                               ui::AlertController::Style::Alert);
    alert->addAction(
        ui::AlertAction::make(LanguageUtil::stringWithKey("cancel"), ui::AlertAction::Style::Cancel));
    alert->addAction(ui::AlertAction::make(LanguageUtil::stringWithKey("text_exit"),
                                           ui::AlertAction::Style::Destructive,
                                           [discard = std::move(discard)](ui::AlertAction&) {
                                               if (discard)
                                                   discard();
                                           }));
    return alert;
}

} // namespace editor
