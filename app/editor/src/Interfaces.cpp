#include <editor/Interfaces.h>

#include "AspectSettingsViewInterface.h"
#include "EditViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace editor {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AspectSettingsView", aspectSettingsViewInterface);
    registry.registerInterface("EditViewController", editViewControllerInterface);
}

} // namespace editor
