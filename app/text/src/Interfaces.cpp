/*
 * Puts the module's interface builders into the shared registry under their names.
 */
#include <text/Interfaces.h>

#include "EditTextViewControllerInterface.h"
#include "Font/FontListCellInterface.h"
#include "Style/InnerTextStyleCellInterface.h"
#include "Style/TextColorCellInterface.h"

#include <ui/InterfaceRegistry.h>

namespace text {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("TextColorCell", textColorCellInterface);
    registry.registerInterface("InnerTextStyleCell", innerTextStyleCellInterface);
    // FontListView asks for this name through kCellInterface, so the two strings must agree.
    registry.registerInterface("FontListCell", fontListCellInterface);
    registry.registerInterface("EditTextViewController", editTextViewControllerInterface);
}

} // namespace text
