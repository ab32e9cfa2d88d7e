#pragma once

namespace photos {

// Registers the photos area's interface builders with ui::InterfaceRegistry::shared(). Called once at
// start-up (and by tests that load these interfaces).
void registerInterfaces();

} // namespace photos

namespace photos {

// Fills the editor's slots for the screens of this area (the save page, the export resolution menu,
// the custom-ratio dialog and the photo picker). Called once at start-up, after registerInterfaces().
void registerRoutes();

} // namespace photos
