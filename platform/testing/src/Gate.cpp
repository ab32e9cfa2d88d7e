/*
 * Blocks threads until the gate opens or their time limit passes, counting those inside wait().
 */
#include <testkit/Gate.h>

namespace testkit {

void Gate::open() {
    {
        // Set under the lock, so a waiter about to sleep can't miss the change.
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_condition.notify_all();
}

bool Gate::wait(std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    bool opened = m_condition.wait_for(lock, limit, [this] { return m_open; });
    --m_waiting;
    return opened;
}

int Gate::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

} // namespace testkit
