#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace core {

// A one-shot or repeating timer on RunLoop::main() and its clock. The block runs on the main thread in
// the timer phase of a turn. The run loop keeps a scheduled timer alive until it is invalidated (a
// one-shot timer invalidates itself after firing), so dropping the returned pointer does not stop it.
// A repeating timer whose turns came late fires once and then keeps to its original rhythm.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    // Schedules a timer that first fires `interval` seconds from now (intervals below 0.1 ms are raised
    // to 0.1 ms for repeating timers). Any thread.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block);

    // Stops the timer for good and releases its block. Any thread; a block already running finishes.
    void invalidate();
    bool isValid() const;

    // Runs the block now, on the calling thread, without changing the schedule; a one-shot timer is
    // then invalidated. Nothing happens when the timer is invalid.
    void fire();

    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    // The clock time of the next firing.
    double fireDate() const;

private:
    struct Token {};

public:
    Timer(Token, double interval, bool repeats, Block block);

private:
    void arm(double deadline);
    void fired();

    const double m_interval;
    const bool m_repeats;
    mutable std::mutex m_mutex;
    Block m_block;
    bool m_valid{true};
    double m_fireDate{0.0};
    std::uint64_t m_scheduleId{0};
};

} // namespace core
