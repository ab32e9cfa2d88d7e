#include <panels/Interfaces.h>

#include "OpacitySettingViewInterface.h"
#include "TemplateMenuCellInterface.h"

#include <ui/InterfaceRegistry.h>

namespace panels {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("OpacitySettingView", opacitySettingViewInterface);
    registry.registerInterface("TemplateMenuCell", templateMenuCellInterface);
}

} // namespace panels
