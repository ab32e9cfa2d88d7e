#include <photos/Interfaces.h>

#include "CustomAspectViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace photos {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("CustomAspectViewController", customAspectViewControllerInterface);
}

} // namespace photos
