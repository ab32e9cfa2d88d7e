#pragma once

#include <optional>

namespace core {

// How the main run loop sleeps while it has nothing to do, and how other threads wake it.
// The default waits on a condition variable; a host that owns the event wait (a window system's
// "wait for event with time-out") installs its own with RunLoop::setWaiter().
class RunLoopWaiter {
public:
    virtual ~RunLoopWaiter() = default;

    // Blocks the main thread until wake() is called or `timeoutSeconds` of real time pass
    // (no time-out when empty). A wake() that came before the call makes it return at once;
    // returning early for no reason is allowed.
    virtual void wait(std::optional<double> timeoutSeconds) = 0;

    // Called from any thread when work for the main thread arrives.
    virtual void wake() = 0;
};

} // namespace core
