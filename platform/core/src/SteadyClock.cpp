/*
 * Reads the standard clocks as fractional seconds: now() never runs backwards, while wallTime()
 * follows changes to the system clock.
 */
#include <core/SteadyClock.h>

#include <chrono>

namespace core {

double SteadyClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SteadyClock::wallTime() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace core
