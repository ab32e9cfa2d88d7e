#pragma once

#include <core/Forward.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace core {

// The phases of a turn that other layers hook into (timers and main-queue items are the run loop's own).
enum class TurnPhase { Input, Layout, Display };

// The main thread's run loop. One turn always runs, in this order:
//   1. input observers (the host delivers events),
//   2. due timers and asyncAfter items (deadline order; a deadline at or before the clock's now is due),
//   3. the main-queue items that were posted before the turn began, in posting order,
//   4. layout observers, 5. display observers.
// An item posted during a turn (by an input handler, a timer or another item) runs in the next turn.
//
// Everything here runs on the main thread: the thread that loaded this library. post(), schedule(),
// cancelScheduled(), wake() and now() may be called from any thread; everything else is main-thread only.
class RunLoop {
public:
    using Callback = std::function<void()>;

    // The one run loop; it lives for the whole process.
    static RunLoop& main();
    static bool isMainThread();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The clock behind timers, asyncAfter and animations; a SteadyClock until replaced. Replacing it
    // keeps every pending deadline the same distance away. A ManualClock installed here is driven by
    // its advance(). Main thread.
    std::shared_ptr<Clock> clock() const;
    void setClock(std::shared_ptr<Clock> clock);
    // The current clock's now(); any thread.
    double now() const;

    // Installs the wait/wake used while idle (see RunLoopWaiter). Main thread, while the loop is not waiting.
    void setWaiter(std::shared_ptr<RunLoopWaiter> waiter);
    // Wakes a waiting loop; any thread.
    void wake();

    // Queues a main-queue item; any thread. It runs in phase 3 of the next turn that begins after this call.
    void post(Callback work);

    // Runs `work` on the main thread in phase 2 of the first turn at which the clock has reached `deadline`
    // (clock seconds, as now()). Any thread. Returns an id for cancelScheduled().
    std::uint64_t schedule(double deadline, Callback work);
    // Drops a scheduled item that has not run yet; unknown or finished ids are ignored. Any thread.
    void cancelScheduled(std::uint64_t id);

    // Adds a callback run in `phase` of every turn, in the order added. Returns an id for removal.
    std::uint64_t addObserver(TurnPhase phase, Callback callback);
    void removeObserver(std::uint64_t id);

    // Runs exactly one turn (never waits).
    void runTurn();
    // Runs `turns` turns (never waits). For tests.
    void runTurns(int turns);
    // Runs turns until no main-queue item is waiting and no deadline is due; never waits for other
    // threads. Gives up (logging an error) after a large number of turns, as with an item that re-posts
    // itself forever.
    void drainMain();
    // Runs turns, sleeping when idle, until `predicate` holds (checked before the first turn and after
    // each one) or `timeoutSeconds` of real time have passed. True when the predicate held. With a
    // manual clock time does not move while waiting; deadlines fire only through ManualClock::advance().
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    // The program's loop: turns, sleeping while idle, until stop().
    void run();
    // Makes run() return after its current turn; any thread.
    void stop();

private:
    RunLoop();
    ~RunLoop();

    struct State;

    bool hasReadyWork() const;
    // Wakes the loop for work added by another thread.
    void wakeFromOtherThread();
    // Real seconds until the next deadline with a real-time clock, else nothing.
    std::optional<double> idleWait() const;
    void stepManualClock(ManualClock& clock, double target);

    std::unique_ptr<State> m_state;
};

} // namespace core
