/*
 * Drives the main run loop by hand, mostly on a manual clock, and checks the order and timing of
 * queued work. A turn goes through input observers, due timers, queued items, layout observers and
 * display observers. Work posted during a turn waits for a later one, while advancing the clock
 * fires the deadlines it passes. Callbacks capture locals of the test by reference, so each test
 * runs, cancels or removes them before it returns.
 */
#include <testkit/ManualClockTest.h>

#include <core/DispatchQueue.h>
#include <core/DispatchWorkItem.h>
#include <core/SteadyClock.h>

#include <string>
#include <vector>

using core::DispatchQueue;
using core::RunLoop;
using core::TurnPhase;

namespace {

class RunLoopTest : public testkit::ManualClockTest {};

TEST_F(RunLoopTest, TurnRunsInputTimersItemsLayoutDisplayInOrder) {
    std::vector<std::string> log;
    auto input = loop().addObserver(TurnPhase::Input, [&] { log.push_back("input"); });
    auto layout = loop().addObserver(TurnPhase::Layout, [&] { log.push_back("layout"); });
    auto display = loop().addObserver(TurnPhase::Display, [&] { log.push_back("display"); });
    DispatchQueue::main().async([&] { log.push_back("item"); });
    // A delay of 0 still takes the timer path, so it runs in this turn and ahead of the item
    // posted before it.
    DispatchQueue::main().asyncAfter(0, [&] { log.push_back("timer"); });

    loop().runTurn();
    EXPECT_EQ(log, (std::vector<std::string>{"input", "timer", "item", "layout", "display"}));

    loop().removeObserver(input);
    loop().removeObserver(layout);
    loop().removeObserver(display);
    log.clear();
    loop().runTurn();
    EXPECT_TRUE(log.empty());
}

TEST_F(RunLoopTest, ItemPostedDuringTurnRunsInNextTurn) {
    // Posted from an item, from a timer and from an input observer: each waits for the next turn.
    std::vector<std::string> log;
    auto input = loop().addObserver(TurnPhase::Input, [&] {
        // The observer runs in both turns; this check lets it post only in the first, while
        // nothing has been logged yet.
        if (log.empty())
            DispatchQueue::main().async([&] { log.push_back("from input"); });
    });
    DispatchQueue::main().async([&] {
        log.push_back("first");
        DispatchQueue::main().async([&] { log.push_back("from item"); });
    });
    DispatchQueue::main().asyncAfter(
        0, [&] { DispatchQueue::main().async([&] { log.push_back("from timer"); }); });

    loop().runTurns(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    loop().runTurns(1);
    // The order follows the phases of the first turn in which each was posted: input, then timers,
    // then items.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "from input", "from timer", "from item"}));
    loop().removeObserver(input);
}

TEST_F(RunLoopTest, ObserverRemovedByEarlierObserverDoesNotRun) {
    int secondRuns = 0;
    std::uint64_t second = 0;
    // Captures second by reference: it is still 0 here and gets its real id on the next line,
    // before a turn runs.
    auto first = loop().addObserver(TurnPhase::Layout, [&] { loop().removeObserver(second); });
    second = loop().addObserver(TurnPhase::Layout, [&] { ++secondRuns; });
    loop().runTurn();
    EXPECT_EQ(secondRuns, 0);
    loop().removeObserver(first);
}

TEST_F(RunLoopTest, SyncOntoMainFromMainRunsInline) {
    bool ran = false;
    // Queuing this and waiting for it would block the very thread that has to run it, so it runs
    // at once. The result and exceptions reach the caller directly.
    int value = DispatchQueue::main().sync([&] {
        ran = true;
        return 42;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(value, 42);
    EXPECT_THROW(DispatchQueue::main().sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST_F(RunLoopTest, DrainMainRunsChainsToTheEnd) {
    // The step runs 50 times and posts itself again 49 times. As each post waits for a later turn,
    // drainMain has to keep turning until the queue is empty.
    int remaining = 50;
    std::function<void()> step = [&] {
        if (--remaining > 0)
            DispatchQueue::main().async(step);
    };
    DispatchQueue::main().async(step);
    loop().drainMain();
    EXPECT_EQ(remaining, 0);
}

TEST_F(RunLoopTest, AsyncAfterFiresExactlyWhenClockPassesDeadline) {
    // The times used are sums of powers of two, which doubles hold exactly, so comparing them with
    // == is sound.
    std::vector<double> firedAt;
    DispatchQueue::main().asyncAfter(0.5, [&] { firedAt.push_back(clock->now()); });
    DispatchQueue::main().asyncAfter(0.25, [&] { firedAt.push_back(clock->now()); });

    clock->advance(0.125);
    loop().drainMain();
    EXPECT_TRUE(firedAt.empty());

    clock->advance(0.125); // now 0.25: exactly the first deadline
    // No turn is run by hand here: advance() itself fires what has come due.
    EXPECT_EQ(firedAt, (std::vector<double>{0.25}));

    clock->advance(0.125);
    EXPECT_EQ(firedAt.size(), 1u);

    clock->advance(1.0); // passes 0.5; fires there, then time ends at 1.375
    // The callback sees 0.5, its own deadline, and not the 1.375 at which the advance ends.
    EXPECT_EQ(firedAt, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(clock->now(), 1.375);
}

TEST_F(RunLoopTest, AdvanceFiresDeadlinesCreatedOnTheWay) {
    // A deadline set by work that fires during advance() still fires inside the same advance().
    std::vector<double> firedAt;
    DispatchQueue::main().asyncAfter(0.5, [&] {
        firedAt.push_back(clock->now());
        DispatchQueue::main().asyncAfter(0.25, [&] { firedAt.push_back(clock->now()); });
    });
    // The second deadline is set at 0.5 and falls at 0.5 + 0.25 = 0.75, still short of 1.0.
    clock->advance(1.0);
    EXPECT_EQ(firedAt, (std::vector<double>{0.5, 0.75}));
}

TEST_F(RunLoopTest, CancelledWorkItemNeverRuns) {
    int runs = 0;
    core::DispatchWorkItem cancelledLater([&] { ++runs; });
    core::DispatchWorkItem cancelledFirst([&] { ++runs; });
    // Adds 100 rather than 1, so a cancelled item that ran by mistake would show in the total, for
    // example as 101.
    core::DispatchWorkItem kept([&] { runs += 100; });
    DispatchQueue::main().asyncAfter(1.0, cancelledLater);
    DispatchQueue::main().async(cancelledFirst);
    DispatchQueue::main().asyncAfter(1.0, kept);
    cancelledFirst.cancel();
    clock->advance(0.5);
    // Cancelled at 0.5, halfway to its deadline, whereas cancelledFirst was cancelled while
    // waiting in the queue.
    cancelledLater.cancel();
    clock->advance(1.0);
    loop().drainMain();
    EXPECT_EQ(runs, 100);
    EXPECT_TRUE(cancelledLater.isCancelled());
    EXPECT_FALSE(kept.isCancelled());
}

TEST_F(RunLoopTest, CancelScheduledDropsItem) {
    bool ran = false;
    // schedule() takes a point in time, unlike asyncAfter(), which takes a delay.
    auto id = loop().schedule(loop().now() + 1, [&] { ran = true; });
    loop().cancelScheduled(id);
    loop().cancelScheduled(id); // unknown ids are ignored
    clock->advance(2);
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, ReplacingClockKeepsPendingDistances) {
    bool fired = false;
    clock->advance(10);
    DispatchQueue::main().asyncAfter(1.0, [&] { fired = true; });
    auto other = std::make_shared<core::ManualClock>();
    // The timer was due 1 second ahead, at 11 on the old clock. It keeps that distance on the new
    // clock and not the absolute time, so two steps of 0.5 reach it.
    loop().setClock(other);
    clock->advance(5); // the old clock no longer drives anything
    other->advance(0.5);
    EXPECT_FALSE(fired);
    other->advance(0.5);
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, RunUntilReturnsWhenPredicateHoldsOrTimesOut) {
    int counter = 0;
    DispatchQueue::main().async([&] { counter = 1; });
    EXPECT_TRUE(loop().runUntil([&] { return counter == 1; }, 5.0));
    // Nothing will ever change it: returns false once the (short) real-time limit passes.
    EXPECT_FALSE(loop().runUntil([&] { return counter == 2; }, 0.05));
}

TEST_F(RunLoopTest, RunUntilWaitsForRealTimeDeadlinesWithSteadyClock) {
    // Nothing advances this clock by hand, so only real time can make the timer due. The 10
    // seconds below are an upper limit, not a wait.
    loop().setClock(std::make_shared<core::SteadyClock>());
    bool fired = false;
    DispatchQueue::main().asyncAfter(0.01, [&] { fired = true; });
    EXPECT_TRUE(loop().runUntil([&] { return fired; }, 10.0));
}

TEST_F(RunLoopTest, RunReturnsAfterStop) {
    int turnsAfterStop = 0;
    bool stopped = false;
    // Items come before Display within a turn, so the observer below still sees the turn that was
    // stopped.
    DispatchQueue::main().async([&] {
        loop().stop();
        stopped = true;
    });
    auto observer = loop().addObserver(TurnPhase::Display, [&] {
        if (stopped)
            ++turnsAfterStop;
    });
    loop().run();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(turnsAfterStop, 1); // the turn in which stop() was called finishes
    loop().removeObserver(observer);
}

TEST(ManualClockTest, AdvanceWithoutRunLoopOnlyMovesTime) {
    core::ManualClock clock(1000.0);
    clock.advance(2.5);
    // A negative step is ignored, so time never runs backwards: now() stays at 2.5. The
    // constructor argument sets only the wall time, giving 1000 + 2.5.
    clock.advance(-1.0);
    EXPECT_EQ(clock.now(), 2.5);
    EXPECT_EQ(clock.wallTime(), 1002.5);
    EXPECT_FALSE(clock.isRealTime());
}

} // namespace
