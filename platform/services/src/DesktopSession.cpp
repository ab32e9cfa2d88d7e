/*
 * Takes a desktop session to exist when either display variable is set to something other than an
 * empty string.
 */
#include <services/DesktopSession.h>

#include <cstdlib>
#include <initializer_list>

namespace services {

bool DesktopSession::isAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace services
