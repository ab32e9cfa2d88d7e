#include <text/Interfaces.h>

#include "Style/TextColorCellInterface.h"

#include <ui/InterfaceRegistry.h>

namespace text {

void registerInterfaces() {
    ui::InterfaceRegistry::shared().registerInterface("TextColorCell", textColorCellInterface);
}

} // namespace text
