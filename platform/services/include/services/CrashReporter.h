#pragma once

namespace services {

// No crash-reporting service exists here. Set-up is a no-op that says so once in the log.
class CrashReporter {
public:
    static void configure();
};

} // namespace services
