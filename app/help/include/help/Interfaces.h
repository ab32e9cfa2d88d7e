#pragma once

namespace help {

// Registers the help area's interfaces (the feature popups, the AI expand help page, the cartoon photo
// guide). Called once at start-up, before any of them loads. Main thread.
void registerInterfaces();

} // namespace help
