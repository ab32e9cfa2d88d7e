#pragma once

#include <testkit/Patience.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testkit {

// Base fixture: a fresh manual clock on the main run loop, so nothing sleeps and time moves only when
// the test says; the main queue is left empty after each test and the previous clock comes back.
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousClock = loop().clock();
        loop().setClock(clock);
    }
    void TearDown() override {
        loop().drainMain();
        loop().setClock(m_previousClock);
    }

    core::RunLoop& loop() { return core::RunLoop::main(); }
    // Moves the clock; what comes due on the way runs as it does.
    void advance(double seconds) { clock->advance(seconds); }
    void turn(int turns = 1) { loop().runTurns(turns); }
    // Runs turns (sleeping while idle) until `condition` holds or `timeoutSeconds` of real time passed (a
    // hang), for work that arrives from other threads. The manual clock does not move meanwhile.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = kPatienceSeconds) {
        return loop().runUntil(condition, timeoutSeconds);
    }

    std::shared_ptr<core::ManualClock> clock{std::make_shared<core::ManualClock>()};

private:
    std::shared_ptr<core::Clock> m_previousClock;
};

} // namespace testkit
