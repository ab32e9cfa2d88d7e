#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The desktop portal's settings as a test scripts them, on a bus the test started: it owns
// org.freedesktop.portal.Desktop and serves org.freedesktop.portal.Settings at
// /org/freedesktop/portal/desktop (ReadOne, or only Read as older portals do, and the SettingChanged
// signal) from a thread of its own. Its one setting is "color-scheme" of "org.freedesktop.appearance";
// without a value a read answers the portal's "not found" error.
class StandInPortal {
public:
    struct Setup {
        std::optional<std::uint32_t> colorScheme;
        // False: an older portal, which answers Read only.
        bool readOne{true};
        // Seconds each read waits before it is answered (a portal slow to start).
        double answerAfterSeconds{0};
    };

    // Null when the portal cannot be put on the bus at `address`; `why` then says what went wrong.
    static std::unique_ptr<StandInPortal> start(const std::string& address, Setup setup, std::string& why);
    ~StandInPortal();
    StandInPortal(const StandInPortal&) = delete;
    StandInPortal& operator=(const StandInPortal&) = delete;

    // Changes the colour scheme and says so with SettingChanged. Any thread.
    void setColorScheme(std::uint32_t scheme);
    // Signals a change of another setting, with a number for its value. Any thread.
    void announce(const std::string& space, const std::string& key, std::uint32_t value);
    // The reads answered so far (ReadOne and Read). Any thread.
    int reads() const;

private:
    struct Service;
    explicit StandInPortal(std::unique_ptr<Service> service);

    std::unique_ptr<Service> m_service;
};
