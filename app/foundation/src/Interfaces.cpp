/*
 * Enters four interface definitions in the shared registry, each under the name of the view or
 * controller it describes. The name is the lookup key, so changing one here means changing it
 * wherever it is looked up.
 */
#include <foundation/Interfaces.h>

#include "AlertViewControllerInterface.h"
#include "BubbleMessageViewInterface.h"
#include "NetworkStatusViewControllerInterface.h"

#include <foundation/ads/NativeAdViewInterface.h>

#include <ui/InterfaceRegistry.h>

namespace foundation {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("AlertViewController", alertViewControllerInterface);
    registry.registerInterface("BubbleMessageView", bubbleMessageViewInterface);
    registry.registerInterface("NativeAdView", makeNativeAdViewInterface);
    registry.registerInterface("NetworkStatusViewController", networkStatusViewControllerInterface);
}

} // namespace foundation
