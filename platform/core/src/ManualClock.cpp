/*
 * Moves a clock forward by hand; negative steps count as zero, and a stepper, if set, receives the
 * target time.
 */
#include <core/ManualClock.h>

#include <algorithm>

namespace core {

ManualClock::ManualClock(double wallStart) : m_wallStart(wallStart) {}

void ManualClock::advance(double seconds) {
    double target = now() + std::max(0.0, seconds);
    if (m_stepper)
        m_stepper(target);
    else
        m_now.store(target);
}

} // namespace core
