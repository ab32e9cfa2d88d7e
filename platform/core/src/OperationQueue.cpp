/*
 * Runs closures through a dispatch queue while keeping its own pending list, so that work not yet
 * started can be dropped, counted and waited for. Adding an operation stores it in the shared
 * state and posts a runner, which takes whatever is at the front when it runs. Runners hold the
 * state by shared pointer, so it outlives the queue object if they do.
 */
#include <core/OperationQueue.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace core {

struct OperationQueue::State {
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::deque<std::function<void()>> pending;
    // The executing operation has already left `pending`, so counting and waiting must look at
    // both.
    bool running{false};
};

OperationQueue::OperationQueue(std::string name)
    : m_state(std::make_shared<State>()), m_queue(std::move(name)) {}

void OperationQueue::addOperation(std::function<void()> operation) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->pending.push_back(std::move(operation));
    }
    // One runner per operation; a runner that finds the list emptied by a cancel does nothing.
    m_queue.async([state = m_state] {
        std::function<void()> next;
        {
            std::lock_guard lock(state->mutex);
            if (state->pending.empty())
                return;
            next = std::move(state->pending.front());
            state->pending.pop_front();
            state->running = true;
        }
        next();
        // Releases the captures with the mutex free and before `running` is cleared, so that a
        // wait for this operation ends after they are gone.
        next = nullptr;
        std::lock_guard lock(state->mutex);
        state->running = false;
        state->idle.notify_all();
    });
}

void OperationQueue::cancelAllOperations() {
    // Declared outside the locked block: the dropped closures are destroyed after unlocking, since
    // their captures may call back into this queue.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        dropped.swap(m_state->pending);
        m_state->idle.notify_all();
    }
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->pending.size() + (m_state->running ? 1 : 0);
}

void OperationQueue::waitUntilAllOperationsAreFinished() const {
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return m_state->pending.empty() && !m_state->running; });
}

} // namespace core
