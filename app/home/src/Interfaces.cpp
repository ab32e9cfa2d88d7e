#include <home/Interfaces.h>

#include "CreationKitsCellInterface.h"
#include "HomeTemplateSectionHeaderInterface.h"
#include "HomeViewControllerInterface.h"
#include "Template/TemplateListVCInterface.h"

#include <ui/InterfaceRegistry.h>

namespace home {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("CreationKitsCell", creationKitsCellInterface);
    registry.registerInterface("HomeTemplateSectionHeader", homeTemplateSectionHeaderInterface);
    registry.registerInterface("HomeViewController", homeViewControllerInterface);
    registry.registerInterface("TemplateListVC", templateListVCInterface);
}

} // namespace home
