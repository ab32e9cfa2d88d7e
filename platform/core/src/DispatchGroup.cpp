/*
 * Counts outstanding pieces of work and lets callers block, or have blocks queued, until the count
 * is zero. Copies of a group share one state, so a copy captured by a queued task lowers the same
 * count.
 */
#include <core/DispatchGroup.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace core {

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable zero;
    long count{0};
    // Blocks kept with their target queues until the count next reaches zero.
    std::vector<std::pair<DispatchQueue, std::function<void()>>> waiting;
};

DispatchGroup::DispatchGroup() : m_state(std::make_shared<State>()) {}

void DispatchGroup::enter() const {
    std::lock_guard lock(m_state->mutex);
    ++m_state->count;
}

void DispatchGroup::leave() const {
    std::vector<std::pair<DispatchQueue, std::function<void()>>> ready;
    {
        std::lock_guard lock(m_state->mutex);
        // A leave without an enter is a programming error and ends the process, as the count must
        // not go below zero.
        if (m_state->count == 0) {
            Logger::error("DispatchGroup::leave() without a matching enter()");
            std::abort();
        }
        if (--m_state->count > 0)
            return;
        // Taken out under the lock but queued after its release, so no queue is called with the
        // group's mutex held. The swap also ensures that each block is queued only once.
        ready.swap(m_state->waiting);
        m_state->zero.notify_all();
    }
    for (auto& [queue, block] : ready)
        queue.async(std::move(block));
}

void DispatchGroup::notify(const DispatchQueue& queue, std::function<void()> block) const {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->count > 0) {
            m_state->waiting.emplace_back(queue, std::move(block));
            return;
        }
    }
    // Nothing is outstanding, so the block is queued straight away.
    queue.async(std::move(block));
}

void DispatchGroup::wait() const {
    std::unique_lock lock(m_state->mutex);
    m_state->zero.wait(lock, [this] { return m_state->count == 0; });
}

// Returns false if work is still outstanding when the timeout ends.
bool DispatchGroup::wait(double timeoutSeconds) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->zero.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                  [this] { return m_state->count == 0; });
}

} // namespace core
