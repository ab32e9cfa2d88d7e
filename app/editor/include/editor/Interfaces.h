#pragma once

namespace editor {

// Registers the interface builders of the editor's views with the toolkit's registry. Called once at
// start-up (and by the tests that load those views).
void registerInterfaces();

} // namespace editor
