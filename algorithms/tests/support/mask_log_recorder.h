/*
 * Formats each log line into one list shared by all recorders; constructing a recorder empties it,
 * so only one should live at a time.
 */
#pragma once

// Records every line handed to TESSELO::log_print while it lives; logging is silenced afterwards.
#include <tesselo/log.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace mask_fixtures {

class LogRecorder {
public:
    LogRecorder() {
        lines().clear();
        TESSELO::log_set_callback(&LogRecorder::record);
    }
    ~LogRecorder() { TESSELO::log_set_callback(nullptr); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<std::string>& seen() const { return lines(); }
    void clear() { lines().clear(); }

private:
    // Static because the callback is a plain function with no object to reach.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> recorded;
        return recorded;
    }
    static void record(const char* format, va_list args) {
        // Longer lines are cut to 511 characters, leaving room for the terminator.
        char buffer[512];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        lines().emplace_back(buffer);
    }
};

} // namespace mask_fixtures
