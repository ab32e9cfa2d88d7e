#pragma once

#include <core/Forward.h>

#include <functional>
#include <memory>

namespace core {

// Counts outstanding work; notify blocks run once the count falls to zero. Copies share one group.
// Any thread.
class DispatchGroup {
public:
    DispatchGroup();

    void enter() const;
    // A leave() without a matching enter() is a programming error: it is logged and the process aborts.
    void leave() const;

    // Queues `block` on `queue` when the count is (or next becomes) zero; each block is queued once.
    void notify(const DispatchQueue& queue, std::function<void()> block) const;

    // Blocks the calling thread until the count is zero. Never call it on the thread that must do the work.
    void wait() const;
    // As wait(), giving up after `timeoutSeconds` of real time; true when the count reached zero.
    bool wait(double timeoutSeconds) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace core
