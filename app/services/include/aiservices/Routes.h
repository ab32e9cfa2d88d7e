#pragma once

namespace aiservices {

// Installs the AI clients where earlier areas look for them (the precise cutout's server client).
// Called once at start-up, before the first screen; tests call it too. Main thread.
void registerRoutes();

} // namespace aiservices
