#pragma once

namespace avatar {

// Registers the interface builders of the avatar screens with the toolkit's registry. Called once at
// start-up (and by the tests that load those screens).
void registerInterfaces();

} // namespace avatar
