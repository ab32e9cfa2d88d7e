#pragma once

namespace ai {

// The AI area's part of start-up: the save page the AI screens push and the photo picker's cartoon hooks.
// Called once, before the first screen. Main thread.
void registerStartup();

} // namespace ai
