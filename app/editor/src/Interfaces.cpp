#include <editor/Interfaces.h>

#include "AspectSettingsViewInterface.h"

#include <ui/InterfaceRegistry.h>

namespace editor {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AspectSettingsView", aspectSettingsViewInterface);
}

} // namespace editor
