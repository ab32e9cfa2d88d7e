#include <ai/Interfaces.h>

#include "AIAvatarGenerateButtonInterface.h"
#include "AIAvatarResultViewControllerInterface.h"
#include "EnhancerViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace ai {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AIAvatarGenerateButton", aiAvatarGenerateButtonInterface);
    registry.registerInterface("AIAvatarResultViewController", aiAvatarResultViewControllerInterface);
    registry.registerInterface("EnhancerViewController", enhancerViewControllerInterface);
}

} // namespace ai
