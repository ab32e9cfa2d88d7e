/*
 * Shows the expand feature's first-time popup by handing its flag key and a factory to the
 * inherited showOnce, then fills the shared card with its own texts and animation.
 */
#include <help/AIExpandGuideViewController.h>

namespace help {

bool AIExpandGuideViewController::showIfNeeded(ui::ViewController& host, std::function<void()> completion,
                                               core::UserDefaults* defaults) {
    return showOnce(
        kShownKey,
        [] {
            auto popup = ui::make<AIExpandGuideViewController>();
            // The popup uses the base class's interface, so the outlets are the base's too.
            popup->setInterfaceName("RemoveObjectsGuideViewController");
            return popup;
        },
        host, std::move(completion), defaults);
}

void AIExpandGuideViewController::setupUI() {
    fill("expand_guid_title", "expand_guid_desc", "Expand/Help", "alert");
}

} // namespace help
