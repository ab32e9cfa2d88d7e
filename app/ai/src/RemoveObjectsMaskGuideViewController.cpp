/*
 * Shows a one-time hint over a parent screen and closes it at the first touch, then runs the
 * caller's callback. A stored flag decides whether the hint appears.
 */
#include <ai/RemoveObjectsMaskGuideViewController.h>

#include <foundation/LanguageUtil.h>

#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>

#include <core/UserDefaults.h>

namespace ai {

void RemoveObjectsMaskGuideViewController::showIfNeeded(ui::ViewController& parent,
                                                        std::function<void()> complete,
                                                        core::UserDefaults& defaults) {
    // Once the flag is set, complete is dropped without being called, so callers must not rely on
    // it.
    if (defaults.boolForKey(kShownKey).value_or(false))
        return;
    defaults.setBool(kShownKey, true);
    auto guide = ui::make<RemoveObjectsMaskGuideViewController>();
    guide->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    guide->complete = std::move(complete);
    parent.present(guide, false);
}

RemoveObjectsMaskGuideViewController::RemoveObjectsMaskGuideViewController() {
    setInterfaceName("RemoveObjectsMaskGuideViewController");
}

void RemoveObjectsMaskGuideViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    if (auto label = messageLabel.lock())
        label->setText(foundation::LanguageUtil::stringWithKey("remove_guid_desc2"));
}

void RemoveObjectsMaskGuideViewController::touchesBegan(const ui::TouchSet&, const ui::Event&) {
    // Holds a strong reference, because dismissing may release the last owner while complete is
    // still to be read.
    auto keepAlive = sharedAs<RemoveObjectsMaskGuideViewController>();
    dismiss(false);
    if (complete)
        complete();
}

} // namespace ai
