/*
 * Adds one entry to the shared interface registry; a lookup by that name depends on
 * registerInterfaces having run.
 */
#include <cutout/Interfaces.h>

#include "SimplifyAICutoutViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace cutout {

void registerInterfaces() {
    ui::InterfaceRegistry::shared().registerInterface("SimplifyAICutoutViewController",
                                                      simplifyAICutoutViewControllerInterface);
}

} // namespace cutout
