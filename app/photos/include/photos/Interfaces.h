#pragma once

namespace photos {

// Registers the photos area's interfaces with ui::InterfaceRegistry; called once at start-up.
void registerInterfaces();

} // namespace photos
