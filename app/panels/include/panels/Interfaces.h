#pragma once

namespace panels {

// Registers the interface builders of the panels with the toolkit's registry. Called once at start-up
// (and by the tests that load those views).
void registerInterfaces();

} // namespace panels
