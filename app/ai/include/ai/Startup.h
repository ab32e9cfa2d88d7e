#pragma once

namespace ai {

// The AI area's part of start-up: the save page the AI screens push, the photo picker's cartoon hooks and
// the cartoon photo guide the picker presents.
// Called once, before the first screen. Main thread.
void registerStartup();

} // namespace ai
