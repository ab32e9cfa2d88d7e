#pragma once

#include <gfx/UserInterfaceStyle.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host {

// The desktop's light or dark preference, as the freedesktop portal gives it on the session bus: the
// setting "color-scheme" of "org.freedesktop.appearance" (org.freedesktop.portal.Settings at
// /org/freedesktop/portal/desktop of org.freedesktop.portal.Desktop), read once and followed through the
// portal's SettingChanged signal. 1 is dark; 2, 0 (no preference), any other value, a missing setting, no
// portal or no bus are light.
//
// The bus is spoken to with GIO's D-Bus client on a thread of this object's own, so nothing waits for it:
// the observer runs on the main queue with the first answer (light at once without a bus, or after
// `timeoutSeconds` without an answer), then with the portal's answer whenever it comes (the read itself
// has no time limit: a portal slow to start is waited for; a portal that comes onto the bus later is asked
// then), and with each SettingChanged of the setting. Make
// and destroy it on the main thread; the destructor ends the thread, and no observer call comes after it.
class DesktopAppearance {
public:
    using Observer = std::function<void(gfx::UserInterfaceStyle)>;

    struct Options {
        // The bus to ask (a D-Bus address); empty asks none and reports light.
        std::string busAddress;
        // How long connecting and the first read may take before light is reported; a bus not connected
        // by then is given up, a read still under way goes on.
        double timeoutSeconds{5};
    };

    DesktopAppearance(Options options, Observer observer);
    ~DesktopAppearance();
    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;

    // The desktop session's bus: $DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
    // $XDG_RUNTIME_DIR/bus when it exists; empty without either (no bus is ever started for it).
    static std::string sessionBusAddress();

    // The style for a "color-scheme" value; none is light.
    static gfx::UserInterfaceStyle styleFor(std::optional<std::uint32_t> colorScheme);

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace host
