#pragma once

#include <core/Logger.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace core {

// The lines of a failure that comes again and again while nothing can change its outcome (no ad to show,
// no host reachable while offline). A message is written the first time; the same message again only in
// a later round of retries and at least kMinimumInterval seconds after its last line. The repeats held
// back meanwhile are counted, and the message's next line says how many there were. Times are the main
// run loop's clock. Not synchronised: one thread uses an instance (the banner back-off the main thread,
// the HTTP client its worker).
class RepeatedFailureLog {
public:
    static constexpr double kMinimumInterval = 60;

    // Where the line says it comes from.
    struct Place {
        std::string_view file;
        std::string_view function;
        unsigned line;
    };

    // Lines are written at `level`.
    explicit RepeatedFailureLog(LogLevel level = LogLevel::Error) : m_level(level) {}

    // Writes `message` as a line from `place`, or holds it back as a repeat (false). Failures of the same
    // `round` are repeats of one another.
    bool report(std::string_view message, std::uint64_t round, const Place& place);

private:
    struct Written {
        double at;
        std::uint64_t round;
        int heldBack;
    };

    LogLevel m_level;
    std::map<std::string, Written, std::less<>> m_written;
};

} // namespace core
