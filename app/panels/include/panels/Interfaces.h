#pragma once

namespace panels {

// Registers the panels area's interface builders with ui::InterfaceRegistry (once, at start-up).
void registerInterfaces();

} // namespace panels
