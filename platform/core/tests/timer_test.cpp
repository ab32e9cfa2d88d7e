/*
 * Schedules timers on the fixture's run loop and moves a hand-driven clock to make them due.
 * Callbacks record the time or count, so the tests can tell how often and when a timer fired. One
 * test swaps in a clock that moves without running anything, and there runTurn() has to be called
 * to let the timer fire.
 */
#include <testkit/ManualClockTest.h>

#include <core/Timer.h>

#include <vector>

using core::Timer;

namespace {

class TimerTest : public testkit::ManualClockTest {};

TEST_F(TimerTest, OneShotFiresOnceAtItsTime) {
    std::vector<double> firedAt;
    auto timer = Timer::scheduled(0.5, false, [&](Timer&) { firedAt.push_back(clock->now()); });
    EXPECT_EQ(timer->fireDate(), 0.5);
    clock->advance(0.25);
    EXPECT_TRUE(firedAt.empty());
    clock->advance(0.25);
    EXPECT_EQ(firedAt, (std::vector<double>{0.5}));
    EXPECT_FALSE(timer->isValid());
    clock->advance(5);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(TimerTest, RepeatingFiresEveryIntervalUntilInvalidated) {
    std::vector<double> firedAt;
    auto timer = Timer::scheduled(0.25, true, [&](Timer&) { firedAt.push_back(clock->now()); });
    // One advance has to stop at each due time on the way, since the callback reads 0.25, 0.5,
    // 0.75 and 1.0 from the clock.
    clock->advance(1.0);
    EXPECT_EQ(firedAt, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    clock->advance(1.0);
    EXPECT_EQ(firedAt.size(), 4u);
}

TEST_F(TimerTest, RunLoopKeepsScheduledTimerAlive) {
    int fired = 0;
    // The returned shared_ptr is gone at the end of this statement, so whatever keeps the timer
    // alive afterwards is not the test.
    std::weak_ptr<Timer> weak = Timer::scheduled(0.5, true, [&](Timer& timer) {
        if (++fired == 3)
            timer.invalidate();
    });
    EXPECT_FALSE(weak.expired());
    clock->advance(3.0);
    EXPECT_EQ(fired, 3);
    loop().drainMain();
    EXPECT_TRUE(weak.expired()); // released once invalidated
}

// A clock that jumps without stepping, as a steady clock does while the loop is busy.
struct JumpClock final : core::Clock {
    double time{0.0};
    double now() const override { return time; }
    double wallTime() const override { return time; }
    bool isRealTime() const override { return false; }
};

TEST_F(TimerTest, LateTurnFiresOnceAndKeepsRhythm) {
    auto jumpClock = std::make_shared<JumpClock>();
    loop().setClock(jumpClock);
    int fired = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer&) { ++fired; });
    // The due times 1.0, 2.0 and 3.0 have all passed, yet the late turn fires once. The next date
    // is 4.0, on the original one-second grid, not 4.5.
    jumpClock->time = 3.5;
    loop().runTurn();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->fireDate(), 4.0);
    // The clock still reads 3.5, before 4.0, so a second turn has nothing to fire.
    loop().runTurn();
    EXPECT_EQ(fired, 1);
    timer->invalidate();
}

TEST_F(TimerTest, FireRunsNowAndInvalidatesOneShot) {
    int fired = 0;
    auto oneShot = Timer::scheduled(10, false, [&](Timer&) { ++fired; });
    oneShot->fire();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(oneShot->isValid());
    clock->advance(20);
    EXPECT_EQ(fired, 1);

    auto repeating = Timer::scheduled(10, true, [&](Timer&) { ++fired; });
    repeating->fire();
    EXPECT_TRUE(repeating->isValid());
    clock->advance(10);
    // One from the one-shot, one from fire() and one from the interval passing.
    EXPECT_EQ(fired, 3);
    repeating->invalidate();
}

TEST_F(TimerTest, TimerInvalidatedByAnotherInSameTurnDoesNotFire) {
    int secondFired = 0;
    std::shared_ptr<Timer> second;
    // Captures `second` by reference because it is assigned only afterwards. Both are due at 1.0,
    // and the one scheduled first runs first.
    auto first = Timer::scheduled(1.0, false, [&](Timer&) { second->invalidate(); });
    second = Timer::scheduled(1.0, false, [&](Timer&) { ++secondFired; });
    clock->advance(1.0);
    EXPECT_EQ(secondFired, 0);
}

} // namespace
