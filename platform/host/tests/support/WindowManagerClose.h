#pragma once

// The X window of the newest SDL window (0 when there is none on X). For the main thread.
unsigned long newestSdlX11Window();

// Sends `window` a window manager's close (WM_DELETE_WINDOW) over an X connection of its own, as a desktop
// does when the user closes the window. Any thread. False when the server could not be reached.
bool sendWindowManagerClose(unsigned long window);
