/*
 * Shows the one-time enhancer popup by reusing the remove-objects guide's show-once logic and
 * card, with its own shown key, texts and animation.
 */
#include <help/EnhancerGuideViewController.h>

namespace help {

bool EnhancerGuideViewController::showIfNeeded(ui::ViewController& host, std::function<void()> completion,
                                               core::UserDefaults* defaults) {
    return showOnce(
        kShownKey,
        [] {
            auto popup = ui::make<EnhancerGuideViewController>();
            // The shared interface connects its outlets through a cast to the base class, which
            // this subclass passes.
            popup->setInterfaceName("RemoveObjectsGuideViewController");
            return popup;
        },
        host, std::move(completion), defaults);
}

void EnhancerGuideViewController::setupUI() {
    fill("enhance_guid_title", "enhance_guid_desc", "Enhancer", "animation");
}

} // namespace help
