/*
 * Drives the main thread's work: posted callbacks, timers ordered by deadline, and observers for
 * the phases of a turn. Other threads add work under the mutex and wake the waiter, while the
 * running loop alternates turns with waits. Callbacks are run with the mutex released, because
 * they may call back into the loop. Time comes from a replaceable clock, and a manual clock steps
 * the loop through its deadlines when it is advanced.
 */
#include <core/RunLoop.h>

#include <core/Logger.h>
#include <core/ManualClock.h>
#include <core/SteadyClock.h>

#include "ConditionWaiter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace core {

namespace {

// The thread that loads the library is the main thread: the program links platform_core at load time.
const std::thread::id g_mainThread = std::this_thread::get_id();

// Guards against loops that feed themselves forever (an item re-posting itself, a zero-delay chain).
constexpr int kMaxTurnsPerDrain = 100000;

// Between checks of a runUntil predicate that other threads may change without posting to the loop.
constexpr double kPredicatePollSeconds = 0.005;

} // namespace

struct RunLoop::State {
    struct Scheduled {
        double deadline;
        Callback work;
    };
    struct Observer {
        std::uint64_t id;
        TurnPhase phase;
        // Shared, so that a callback which removes its own observer stays alive until it returns.
        std::shared_ptr<Callback> callback;
    };

    mutable std::mutex mutex;
    std::shared_ptr<Clock> clock{std::make_shared<SteadyClock>()};
    std::shared_ptr<RunLoopWaiter> waiter{std::make_shared<detail::ConditionWaiter>()};
    std::deque<Callback> posted;
    std::map<std::uint64_t, Scheduled> scheduled;
    // The same timers as `scheduled`, ordered by time and then by id: the first entry is the next
    // due, and equal deadlines run in the order they were scheduled. Both containers must change
    // together.
    std::set<std::pair<double, std::uint64_t>> deadlines;
    std::uint64_t nextId{1};
    std::atomic<bool> stopRequested{false};

    // Main thread only.
    std::vector<Observer> observers;

    void runObservers(TurnPhase phase) {
        // Works on a copy, since callbacks may add or remove observers and invalidate iterators.
        // One added to the same phase meanwhile waits for that phase's next run.
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Callback>>> current;
        for (auto& observer : observers)
            if (observer.phase == phase)
                current.emplace_back(observer.id, observer.callback);
        for (auto& [id, callback] : current) {
            // An earlier observer of this phase may have removed this one.
            bool registered = std::any_of(observers.begin(), observers.end(),
                                          [id = id](const Observer& o) { return o.id == id; });
            if (registered)
                (*callback)();
        }
    }
};

RunLoop::RunLoop() : m_state(std::make_unique<State>()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    // Never destroyed: worker threads may still post to it while the process exits.
    static RunLoop* instance = new RunLoop;
    return *instance;
}

bool RunLoop::isMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

std::shared_ptr<Clock> RunLoop::clock() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->clock;
}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    if (!clock)
        return;
    std::lock_guard lock(m_state->mutex);
    auto& s = *m_state;
    if (clock == s.clock)
        return;
    // The old clock's stepper points at this loop; once detached, advancing that clock no longer
    // runs turns.
    if (auto* old = dynamic_cast<ManualClock*>(s.clock.get()))
        old->m_stepper = nullptr;

    // Keep each pending deadline the same distance from now.
    double shift = clock->now() - s.clock->now();
    // A timer due at 12 on a clock reading 10, moved to a clock reading 100, shifts by 90 to 102
    // and is still 2 seconds away. The set is rebuilt because its keys cannot be edited in place.
    s.deadlines.clear();
    for (auto& [id, item] : s.scheduled) {
        item.deadline += shift;
        s.deadlines.emplace(item.deadline, id);
    }
    s.clock = std::move(clock);
    if (auto* manual = dynamic_cast<ManualClock*>(s.clock.get()))
        manual->m_stepper = [this, manual](double target) { stepManualClock(*manual, target); };
}

// Takes the mutex through clock(), so it must not be called with the mutex held; callers read the
// time before locking.
double RunLoop::now() const {
    return clock()->now();
}

void RunLoop::setWaiter(std::shared_ptr<RunLoopWaiter> waiter) {
    // Null restores the default waiter, whereas setClock() ignores a null clock.
    if (!waiter)
        waiter = std::make_shared<detail::ConditionWaiter>();
    std::lock_guard lock(m_state->mutex);
    m_state->waiter = std::move(waiter);
}

void RunLoop::wake() {
    // The copy keeps the waiter alive if setWaiter() replaces it meanwhile, and lets it be woken
    // without holding the mutex.
    std::shared_ptr<RunLoopWaiter> waiter;
    {
        std::lock_guard lock(m_state->mutex);
        waiter = m_state->waiter;
    }
    waiter->wake();
}

void RunLoop::post(Callback work) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->posted.push_back(std::move(work));
    }
    wakeFromOtherThread();
}

void RunLoop::wakeFromOtherThread() {
    // The main thread is not waiting while it adds work, and looks for ready work and the next deadline
    // before it waits again: waking it would only cost an empty turn.
    if (!isMainThread())
        wake();
}

// The deadline is a point in the loop clock's time, not a delay. One already past falls due in the
// next timer pass.
std::uint64_t RunLoop::schedule(double deadline, Callback work) {
    std::uint64_t id;
    {
        std::lock_guard lock(m_state->mutex);
        id = m_state->nextId++;
        m_state->scheduled.emplace(id, State::Scheduled{deadline, std::move(work)});
        m_state->deadlines.emplace(deadline, id);
    }
    wakeFromOtherThread();
    return id;
}

void RunLoop::cancelScheduled(std::uint64_t id) {
    Callback dropped;
    {
        std::lock_guard lock(m_state->mutex);
        auto found = m_state->scheduled.find(id);
        // An unknown id is ignored. A timer leaves the map before its work runs, so cancelling it
        // from within its own callback does nothing.
        if (found == m_state->scheduled.end())
            return;
        m_state->deadlines.erase({found->second.deadline, id});
        dropped = std::move(found->second.work);
        m_state->scheduled.erase(found);
    }
    // `dropped` is destroyed here, outside the lock: its captures may post or cancel in turn.
}

std::uint64_t RunLoop::addObserver(TurnPhase phase, Callback callback) {
    std::lock_guard lock(m_state->mutex);
    std::uint64_t id = m_state->nextId++;
    m_state->observers.push_back({id, phase, std::make_shared<Callback>(std::move(callback))});
    return id;
}

void RunLoop::removeObserver(std::uint64_t id) {
    auto& observers = m_state->observers;
    std::erase_if(observers, [id](const State::Observer& o) { return o.id == id; });
}

// Runs Input observers, due timers, posted work, then Layout and Display observers, so the last
// two see the effects of everything before them.
void RunLoop::runTurn() {
    auto& s = *m_state;
    std::deque<Callback> batch;
    {
        std::lock_guard lock(s.mutex);
        // Taken before anything runs: work posted during this turn waits for the next one, so an
        // item that re-posts itself cannot keep a turn from ending.
        batch.swap(s.posted);
    }

    s.runObservers(TurnPhase::Input);

    double current = now();
    // Ids are collected first and looked up again one by one, so a timer can cancel a later one.
    // Timers scheduled by these callbacks wait for another turn, even if already due.
    std::vector<std::uint64_t> due;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [deadline, id] : s.deadlines) {
            if (deadline > current)
                break;
            due.push_back(id);
        }
    }
    for (auto id : due) {
        Callback work;
        {
            std::lock_guard lock(s.mutex);
            auto found = s.scheduled.find(id);
            if (found == s.scheduled.end())
                continue; // cancelled by an earlier timer of this turn
            s.deadlines.erase({found->second.deadline, id});
            work = std::move(found->second.work);
            s.scheduled.erase(found);
        }
        work();
    }

    while (!batch.empty()) {
        Callback work = std::move(batch.front());
        batch.pop_front();
        work();
    }

    s.runObservers(TurnPhase::Layout);
    s.runObservers(TurnPhase::Display);
}

void RunLoop::runTurns(int turns) {
    for (int i = 0; i < turns; ++i)
        runTurn();
}

bool RunLoop::hasReadyWork() const {
    double current = now();
    std::lock_guard lock(m_state->mutex);
    if (!m_state->posted.empty())
        return true;
    return !m_state->deadlines.empty() && m_state->deadlines.begin()->first <= current;
}

// An empty result means waiting until woken: either no timer is pending, or the clock is manual
// and passing real time brings no deadline nearer. Overdue timers give 0.
std::optional<double> RunLoop::idleWait() const {
    auto currentClock = clock();
    if (!currentClock->isRealTime())
        return std::nullopt;
    double current = currentClock->now();
    std::lock_guard lock(m_state->mutex);
    if (m_state->deadlines.empty())
        return std::nullopt;
    return std::max(0.0, m_state->deadlines.begin()->first - current);
}

// Returns once nothing is ready; timers with later deadlines stay pending.
void RunLoop::drainMain() {
    for (int turn = 0; turn < kMaxTurnsPerDrain; ++turn) {
        if (!hasReadyWork())
            return;
        runTurn();
    }
    Logger::error("main queue still busy after the turn limit; an item probably re-posts itself");
}

// The timeout is in real time even when the loop uses a manual clock. If the predicate is false at
// first, at least one turn runs, even with a timeout of zero.
bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    using std::chrono::steady_clock;
    auto end = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                         std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    if (predicate())
        return true;
    for (;;) {
        runTurn();
        if (predicate())
            return true;
        double remaining = std::chrono::duration<double>(end - steady_clock::now()).count();
        if (remaining <= 0)
            return false;
        // Tested after the timeout, so work that keeps feeding itself cannot hold the call beyond
        // its limit between turns.
        if (hasReadyWork())
            continue;
        double wait = std::min(remaining, kPredicatePollSeconds);
        // With 2 seconds remaining and a timer due in 3 ms the wait is 3 ms; without a timer it is
        // the 5 ms poll.
        if (auto untilDeadline = idleWait())
            wait = std::min(wait, *untilDeadline);
        std::shared_ptr<RunLoopWaiter> waiter;
        {
            std::lock_guard lock(m_state->mutex);
            waiter = m_state->waiter;
        }
        waiter->wait(wait);
    }
}

void RunLoop::run() {
    while (!m_state->stopRequested.load()) {
        runTurn();
        // Goes back to the loop condition, which ends the loop after a stop or starts another turn
        // without waiting.
        if (m_state->stopRequested.load() || hasReadyWork())
            continue;
        std::shared_ptr<RunLoopWaiter> waiter;
        {
            std::lock_guard lock(m_state->mutex);
            waiter = m_state->waiter;
        }
        waiter->wait(idleWait());
    }
    // Cleared on the way out, not on entry: a stop requested before run() makes it return without
    // a turn, and the run after that proceeds normally.
    m_state->stopRequested.store(false);
}

void RunLoop::stop() {
    // Set before waking, so that the woken loop sees the request.
    m_state->stopRequested.store(true);
    wake();
}

// Moves the clock from deadline to deadline, so timers run at their own time. From 0 to 10 with
// deadlines 3 and 7, turns run at 3 and 7, and then the clock is set to 10. A timer that the first
// one adds for 5 gets its turn in between.
void RunLoop::stepManualClock(ManualClock& clock, double target) {
    for (int turn = 0; turn < kMaxTurnsPerDrain; ++turn) {
        std::optional<double> next;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->deadlines.empty())
                next = m_state->deadlines.begin()->first;
        }
        if (!next || *next > target) {
            // Never moves the clock back, should a callback have advanced it beyond the target
            // already.
            clock.m_now.store(std::max(clock.now(), target));
            return;
        }
        // An overdue deadline leaves the clock where it is but still gets a turn.
        if (*next > clock.now())
            clock.m_now.store(*next);
        runTurn();
    }
    Logger::error("deadlines keep falling due without the clock moving; stopped stepping");
    clock.m_now.store(std::max(clock.now(), target));
}

} // namespace core
