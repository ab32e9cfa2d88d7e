/*
 * Puts the localized hint_precise text into the message label after the base set-up, if the label
 * exists.
 */
#include <foundation/BubbleMessageView.h>

#include <foundation/LanguageUtil.h>

#include <ui/Label.h>

namespace foundation {

void BubbleMessageView::setupUI() {
    XibView::setupUI();
    if (auto label = messageLabel.lock())
        label->setText(LanguageUtil::stringWithKey("hint_precise"));
}

} // namespace foundation
