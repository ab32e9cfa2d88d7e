/*
 * Blocks a thread until another wakes it or a timeout passes; wakes that come before the wait are
 * remembered, several of them as one.
 */
#include "ConditionWaiter.h"

#include <chrono>

namespace core::detail {

void ConditionWaiter::wait(std::optional<double> timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    if (timeoutSeconds) {
        auto timeout = std::chrono::duration<double>(std::max(0.0, *timeoutSeconds));
        m_condition.wait_for(lock, timeout, [this] { return m_woken; });
    } else {
        m_condition.wait(lock, [this] { return m_woken; });
    }
    // Cleared under the lock, so the next wait blocks until a new wake.
    m_woken = false;
}

void ConditionWaiter::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_condition.notify_one();
}

} // namespace core::detail
