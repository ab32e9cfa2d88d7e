#pragma once

namespace avatar {

// The avatar area's part of start-up: the photo picker's AI-avatar photo guide.
// Called once, before the first screen. Main thread.
void registerStartup();

} // namespace avatar
