#pragma once

namespace editor {

// Registers the editor's interface builders ("EditViewController"). Called once at start-up; tests call
// it too. Main thread.
void registerInterfaces();

} // namespace editor
