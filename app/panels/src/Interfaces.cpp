/*
 * Fills the shared interface registry, pairing each name with the function that builds the objects
 * for it. Only the function is handed over, so no view is created while registering.
 */
#include <panels/Interfaces.h>

#include "AdjustSettingCellInterface.h"
#include "BackgroundSettingsViewInterface.h"
#include "BorderSettingViewInterface.h"
#include "FilterSettingCellInterface.h"
#include "FilterSettingViewInterface.h"
#include "FilterTintSettingViewInterface.h"
#include "OpacitySettingViewInterface.h"
#include "ShadowSettingViewInterface.h"
#include "StickerInterfaces.h"
#include "TemplateMenuCellInterface.h"

#include <ui/InterfaceRegistry.h>

namespace panels {

// Has to run before one of these interfaces is looked up by name. The names are plain strings
// matched at run time, so the compiler does not notice when a name here and the one asked for
// drift apart; rename both together.
void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AdjustSettingCell", adjustSettingCellInterface);
    registry.registerInterface("BackgroundSettingsView", backgroundSettingsViewInterface);
    registry.registerInterface("BorderSettingView", borderSettingViewInterface);
    registry.registerInterface("FilterSettingCell", filterSettingCellInterface);
    registry.registerInterface("FilterSettingView", filterSettingViewInterface);
    // A builder takes the owner and returns the objects it made, as its header declares.
    registry.registerInterface("FilterTintSettingView", filterTintSettingViewInterface);
    registry.registerInterface("OpacitySettingView", opacitySettingViewInterface);
    registry.registerInterface("ShadowSettingView", shadowSettingViewInterface);
    registry.registerInterface("StickerCollectionCell", stickerCollectionCellInterface);
    registry.registerInterface("StickerItemCell", stickerItemCellInterface);
    registry.registerInterface("StickerMenuCell", stickerMenuCellInterface);
    registry.registerInterface("StickerViewController", stickerViewControllerInterface);
    registry.registerInterface("TemplateMenuCell", templateMenuCellInterface);
}

} // namespace panels
