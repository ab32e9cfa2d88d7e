#pragma once

namespace text {

// Registers the text area's interface builders with ui::InterfaceRegistry (once, at start-up).
void registerInterfaces();

} // namespace text
