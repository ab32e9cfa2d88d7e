#include <foundation/Interfaces.h>

#include "AlertViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace foundation {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AlertViewController", alertViewControllerInterface);
}

} // namespace foundation
