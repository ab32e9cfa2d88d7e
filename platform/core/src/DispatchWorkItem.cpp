/*
 * Wraps a block that can be cancelled before it starts; copies share one state, so cancelling one
 * cancels them all.
 */
#include <core/DispatchWorkItem.h>

#include <atomic>

namespace core {

struct DispatchWorkItem::State {
    std::function<void()> block;
    std::atomic<bool> cancelled{false};
};

DispatchWorkItem::DispatchWorkItem(std::function<void()> block) : m_state(std::make_shared<State>()) {
    m_state->block = std::move(block);
}

void DispatchWorkItem::perform() const {
    // Tested only at the start: a block already running goes on, though it may ask isCancelled()
    // itself.
    if (!m_state->cancelled.load() && m_state->block)
        m_state->block();
}

void DispatchWorkItem::cancel() const {
    m_state->cancelled.store(true);
}

bool DispatchWorkItem::isCancelled() const {
    return m_state->cancelled.load();
}

} // namespace core
