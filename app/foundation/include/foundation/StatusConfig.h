#pragma once

#include <core/DateFormatter.h>
#include <core/Forward.h>

#include <cstdint>
#include <string>

namespace foundation {

// Counters and flags kept in the user defaults. The open counter is per day: its key is "KAPPOpenCount"
// followed by the day as "yyyy-MM-dd" in the device's time zone, so every day starts at 0 and the
// counters of earlier days stay where they are.
class StatusConfig {
public:
    // Over the standard user defaults.
    static StatusConfig& shared();

    explicit StatusConfig(core::UserDefaults& defaults);

    // Today's counter (0 when absent). Today is core::Date::now(), the run loop clock's day.
    std::int64_t openCount() const;
    void setOpenCount(std::int64_t count);

    // The key of today's counter.
    std::string openCountKey() const;

    // Whether the AI background placement's first-use guide has been shown (false when absent).
    static constexpr const char* kHasShowAiBackgroundResizeGuide = "KHasShowAiBackgroundResizeGuide";
    bool hasShowAiBackgroundResizeGuide() const;
    void setHasShowAiBackgroundResizeGuide(bool shown);

private:
    core::UserDefaults& m_defaults;
    core::DateFormatter m_formatter{"yyyy-MM-dd"};
};

} // namespace foundation
