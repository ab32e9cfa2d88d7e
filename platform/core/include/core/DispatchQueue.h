#pragma once

#include <core/Forward.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace core {

namespace detail {
class QueueImpl;
}

// A handle to a queue of work. Copies refer to the same queue; a serial queue keeps running the work
// already given to it after its last handle is gone, then its thread ends.
//
// - main(): the main thread's queue, served by RunLoop::main() (items run in phase 3 of a turn).
// - global(): a shared pool of worker threads; items may run at the same time, in any order.
// - DispatchQueue(label): a serial queue with one worker thread of its own; items run one at a time,
//   in the order given.
//
// All operations may be called from any thread.
class DispatchQueue {
public:
    static DispatchQueue main();
    static DispatchQueue global();
    // A new serial queue; the label names it in logs and debuggers (the same label twice gives two queues).
    explicit DispatchQueue(std::string label);

    const std::string& label() const;

    void async(std::function<void()> work) const;
    // Runs the item's block unless it is cancelled by the time the queue reaches it.
    void async(const DispatchWorkItem& item) const;
    // Enters the group now and leaves it after `work` ran.
    void async(const DispatchGroup& group, std::function<void()> work) const;

    // Queues `work` once RunLoop::main()'s clock has advanced `seconds` (the run loop keeps the deadline,
    // so with a ManualClock it falls due during ManualClock::advance()). On main() the work then runs in
    // phase 2 of that turn; on other queues it is queued there at that moment.
    void asyncAfter(double seconds, std::function<void()> work) const;
    void asyncAfter(double seconds, const DispatchWorkItem& item) const;

    // Runs `work` on this queue and waits for it; returns its result and rethrows its exception.
    // On main() from the main thread, and on global(), it runs inline on the calling thread. From a
    // serial queue's own thread onto itself it would deadlock: that is reported and the process aborts.
    template <typename Work> auto sync(Work&& work) const -> std::invoke_result_t<Work&> {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            syncImpl([&work] { work(); });
        } else {
            std::optional<Result> result;
            syncImpl([&work, &result] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // True when called from work running on this queue (for main(): on the main thread).
    bool isCurrent() const;

    bool operator==(const DispatchQueue& other) const { return m_impl == other.m_impl; }

private:
    explicit DispatchQueue(std::shared_ptr<detail::QueueImpl> impl);
    void syncImpl(const std::function<void()>& work) const;

    std::shared_ptr<detail::QueueImpl> m_impl;
};

} // namespace core
