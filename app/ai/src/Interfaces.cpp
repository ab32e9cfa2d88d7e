/*
 * Fills the shared interface registry with the functions that build the views of this module's
 * screens, each stored under a string name. A controller names the entry it wants: the two
 * remove-objects controllers pass the same strings to setInterfaceName in their constructors. A
 * builder receives the owner and can hand the views it made back to it.
 */
#include <ai/Interfaces.h>

#include "AIAvatarGenerateButtonInterface.h"
#include "AIAvatarResultViewControllerInterface.h"
#include "CartoonInterfaces.h"
#include "EnhancerViewControllerInterface.h"
#include "RemoveObjectsViewControllerInterface.h"
#include "background/AIBackgroundPromptEditViewControllerInterface.h"
#include "background/AIBackgroundResizeViewControllerInterface.h"
#include "background/AIBackgroundResultViewControllerInterface.h"
#include "expand/AIExpandViewControllerInterface.h"
#include "shared/AIPromptEditViewControllerInterface.h"

#include <ai/shared/AIGenerateProgressViewController.h>

#include <foundation/ProgressScreen.h>

#include <ui/InterfaceRegistry.h>

namespace ai {

// Run this before a screen that depends on these names is loaded. The names are plain strings that
// the compiler does not compare, so renaming one here means changing the matching setInterfaceName
// call as well.
void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AIAvatarGenerateButton", aiAvatarGenerateButtonInterface);
    registry.registerInterface("AIAvatarResultViewController", aiAvatarResultViewControllerInterface);
    registry.registerInterface("EnhancerViewController", enhancerViewControllerInterface);
    registry.registerInterface("RemoveObjectsViewController", removeObjectsViewControllerInterface);
    registry.registerInterface("RemoveObjectsMaskGuideViewController",
                               removeObjectsMaskGuideViewControllerInterface);
    registry.registerInterface("CartoonProgressViewController", cartoonProgressViewControllerInterface);
    registry.registerInterface("CartoonResultViewController", cartoonResultViewControllerInterface);
    // This entry is a template instance from ProgressScreen, typed by the controller, instead of a
    // builder function written for it.
    registry.registerInterface("AIGenerateProgressViewController",
                               foundation::ProgressScreen::interface<AIGenerateProgressViewController>);
    registry.registerInterface("AIPromptEditViewController", aiPromptEditViewControllerInterface);
    registry.registerInterface("AIBackgroundPromptEditViewController",
                               aiBackgroundPromptEditViewControllerInterface);
    registry.registerInterface("AIBackgroundResizeViewController", aiBackgroundResizeViewControllerInterface);
    registry.registerInterface("AIBackgroundResultViewController", aiBackgroundResultViewControllerInterface);
    registry.registerInterface("AIExpandViewController", aiExpandViewControllerInterface);
}

} // namespace ai
