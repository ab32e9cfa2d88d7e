/*
 * Logs once per process that crash reporting is absent; repeated or concurrent calls add no
 * further line.
 */
#include <services/CrashReporter.h>

#include <core/Logger.h>

#include <mutex>

namespace services {

void CrashReporter::configure() {
    static std::once_flag once;
    std::call_once(once, [] {
        core::Logger::info("crash reporting: no crash reporter exists here; set-up does nothing");
    });
}

} // namespace services
