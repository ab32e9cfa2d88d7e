#pragma once

namespace foundation {

<<<<<<< HEAD
// Registers the foundation's interface builders under their names; called once at start-up (and by the
// tests).
=======
// Registers the foundation's interface builders with ui::InterfaceRegistry::shared(). Called once at
// start-up (and by tests that load these interfaces).
>>>>>>> main
void registerInterfaces();

} // namespace foundation
