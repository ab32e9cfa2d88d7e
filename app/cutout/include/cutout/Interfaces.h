#pragma once

namespace cutout {

// Registers the interface files of the cutout area; called once at start-up.
void registerInterfaces();

} // namespace cutout
