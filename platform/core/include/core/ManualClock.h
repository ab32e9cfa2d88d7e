#pragma once

#include <core/Clock.h>

#include <atomic>
#include <functional>

namespace core {

// A clock for tests: time stands still until advance() moves it. Nothing ever sleeps on it.
//
// When installed with RunLoop::main().setClock(), advance() steps time to each due deadline in order
// and runs one run-loop turn there, so timers, asyncAfter items and animation steps fire exactly when
// the clock passes their time, in deadline order. Call advance() on the main thread only.
class ManualClock final : public Clock {
public:
    // `wallStart` is the wall time (seconds since 1970 UTC) at now() == 0.
    explicit ManualClock(double wallStart = 1704067200.0 /* 2024-01-01 00:00:00 UTC */);

    double now() const override { return m_now.load(); }
    double wallTime() const override { return m_wallStart + now(); }
    bool isRealTime() const override { return false; }

    // Moves time forward by `seconds` (negative values are treated as 0), firing what falls due.
    void advance(double seconds);

private:
    friend class RunLoop;

    std::atomic<double> m_now{0.0};
    double m_wallStart{0.0};
    // Set by the run loop this clock drives: steps time to the target, running turns on the way.
    std::function<void(double)> m_stepper;
};

} // namespace core
