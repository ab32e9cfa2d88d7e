#include <panels/Interfaces.h>

#include "TemplateMenuCellInterface.h"

#include <ui/InterfaceRegistry.h>

namespace panels {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("TemplateMenuCell", templateMenuCellInterface);
}

} // namespace panels
