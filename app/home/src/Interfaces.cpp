#include <home/Interfaces.h>

#include "CreationKitsCellInterface.h"
#include "HomeTemplateSectionHeaderInterface.h"
#include "HomeViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace home {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("CreationKitsCell", creationKitsCellInterface);
    registry.registerInterface("HomeTemplateSectionHeader", homeTemplateSectionHeaderInterface);
    registry.registerInterface("HomeViewController", homeViewControllerInterface);
}

} // namespace home
