/*
 * Enters this module's interface builders in the shared registry, each under a text name.
 */
#include <home/Interfaces.h>

#include "CreationKitsCellInterface.h"
#include "Guide/GuideInterfaces.h"
#include "HomeTemplateSectionHeaderInterface.h"
#include "HomeViewControllerInterface.h"
#include "NewVersion/NewVersionViewControllerInterface.h"
#include "Template/TemplateListVCInterface.h"

#include <ui/InterfaceRegistry.h>

namespace home {

// Has to run before the first of these interfaces is looked up. The names must match exactly what
// the classes ask for: the update page, for example, passes "NewVersionViewController" to
// setInterfaceName in its constructor, so renaming one side alone breaks the link to its builder.
void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("CreationKitsCell", creationKitsCellInterface);
    registry.registerInterface("GuideCutoutViewController", guideCutoutViewControllerInterface);
    registry.registerInterface("GuideEditViewController", guideEditViewControllerInterface);
    registry.registerInterface("GuideWelcomeViewController", guideWelcomeViewControllerInterface);
    registry.registerInterface("HomeTemplateSectionHeader", homeTemplateSectionHeaderInterface);
    registry.registerInterface("HomeViewController", homeViewControllerInterface);
    registry.registerInterface("NewVersionViewController", newVersionViewControllerInterface);
    registry.registerInterface("TemplateListVC", templateListVCInterface);
}

} // namespace home
