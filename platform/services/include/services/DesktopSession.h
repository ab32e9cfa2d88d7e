#pragma once

namespace services {

// Whether a graphical desktop session is there to receive hand-offs: DISPLAY or WAYLAND_DISPLAY is set
// and not empty. Without one (a CI machine, a console) nothing is handed to the desktop.
class DesktopSession {
public:
    static bool isAvailable();
};

} // namespace services
