#pragma once

#include <functional>
#include <memory>

namespace core {

// A block of work that can be cancelled before it runs. Copies share one item, so a copy kept by the
// owner cancels the copy handed to a queue. Any thread.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> block);

    // Runs the block on the calling thread, unless the item was cancelled.
    void perform() const;
    // Keeps the block from running from now on; a block already running finishes. Cannot be undone.
    void cancel() const;
    bool isCancelled() const;

    bool operator==(const DispatchWorkItem& other) const { return m_state == other.m_state; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace core
