#pragma once

namespace ai {

// Registers the interface builders of the AI screens with the toolkit's registry. Called once at
// start-up (and by the tests that load those screens).
void registerInterfaces();

} // namespace ai
