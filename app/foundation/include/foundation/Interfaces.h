#pragma once

namespace foundation {

// Registers the foundation's interface builders under their names; called once at start-up (and by the
// tests).
void registerInterfaces();

} // namespace foundation
