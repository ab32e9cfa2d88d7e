/*
 * Enters three interface functions in the shared registry under fixed names; it has to run before
 * one of these names is looked up, and a renamed interface needs the same change here.
 */
#include <editor/Interfaces.h>

#include "AspectSettingsViewInterface.h"
#include "EditSortCellInterface.h"
#include "EditViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace editor {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AspectSettingsView", aspectSettingsViewInterface);
    registry.registerInterface("EditSortCell", editSortCellInterface);
    registry.registerInterface("EditViewController", editViewControllerInterface);
}

} // namespace editor
