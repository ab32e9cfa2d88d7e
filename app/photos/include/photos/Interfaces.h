#pragma once

namespace photos {

// Registers the photos area's interface builders with ui::InterfaceRegistry::shared(). Called once at
// start-up (and by tests that load these interfaces).
void registerInterfaces();

} // namespace photos
