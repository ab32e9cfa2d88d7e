/*
 * Connects interface names with the functions that build their views, through the shared registry.
 */
#include <help/Interfaces.h>

#include "AIExpandHelpViewControllerInterface.h"
#include "CartoonGuideViewControllerInterface.h"
#include "RemoveObjectsGuideViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace help {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AIExpandHelpViewController", aiExpandHelpViewControllerInterface);
    registry.registerInterface("CartoonGuideViewController", cartoonGuideViewControllerInterface);
    // The string is a lookup key: EnhancerGuideViewController also sets it as its interface name,
    // so both places must agree.
    registry.registerInterface("RemoveObjectsGuideViewController", removeObjectsGuideViewControllerInterface);
}

} // namespace help
