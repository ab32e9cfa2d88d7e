#pragma once

namespace core {

// The one source of time for timers, animations, media and wall time. Times are seconds as double.
// Implementations are safe to read from any thread.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on a monotonic scale; only differences between two readings mean anything.
    virtual double now() const = 0;

    // Seconds since 1970-01-01 00:00:00 UTC, moving together with now().
    virtual double wallTime() const = 0;

    // True when time passes by itself, so the run loop may sleep until its next deadline.
    // A manual clock only moves when told to, so waiting for it would never end.
    virtual bool isRealTime() const = 0;
};

} // namespace core
