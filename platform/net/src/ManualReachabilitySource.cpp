/*
 * Reports a reachability value set by hand and runs the started callback on each set, even if the
 * value is unchanged.
 */
#include <net/ManualReachabilitySource.h>

namespace net {

void ManualReachabilitySource::setReachable(bool reachable) {
    m_reachable = reachable;
    std::function<void()> changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_changed;
    }
    // Runs outside the lock, so the callback may itself call start or stop.
    if (changed)
        changed();
}

void ManualReachabilitySource::start(std::function<void()> changed) {
    std::lock_guard lock(m_mutex);
    m_changed = std::move(changed);
}

void ManualReachabilitySource::stop() {
    std::lock_guard lock(m_mutex);
    m_changed = nullptr;
}

} // namespace net
