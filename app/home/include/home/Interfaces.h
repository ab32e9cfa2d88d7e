#pragma once

namespace home {

// Registers the home's interface builders with ui::InterfaceRegistry::shared(). Called once at start-up
// (and by tests that load these interfaces).
void registerInterfaces();

} // namespace home
