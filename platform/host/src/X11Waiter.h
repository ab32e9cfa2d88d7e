#pragma once

#include <core/RunLoopWaiter.h>

#include <memory>

struct SDL_Window;

namespace host {

// The main run loop's sleep for an SDL window on X: one poll on SDL's connection to the server and on a
// wake counter of its own. SDL's event wait reads the connection a dozen times around each sleep, which
// at the display's frame rate costs more than the frame a small animation draws. It marks when the
// server may have sent something (or a signal came), so the host reads SDL's events only then, and at
// least every `kPumpInterval` seconds for SDL's own timed work (delayed focus changes, the screen saver).
// wait() and eventsMayWait() are for the main thread; wake() for any.
class X11Waiter final : public core::RunLoopWaiter {
public:
    static constexpr double kPumpInterval = 0.25;

    // Null when the window is not on X or the wake counter cannot be made.
    static std::shared_ptr<X11Waiter> open(SDL_Window* window);
    struct X11;
    // Made by open().
    explicit X11Waiter(std::unique_ptr<X11> x11);
    ~X11Waiter() override;
    X11Waiter(const X11Waiter&) = delete;
    X11Waiter& operator=(const X11Waiter&) = delete;

    void wait(std::optional<double> timeoutSeconds) override;
    void wake() override;

    // True when SDL's events should be read now: the server may have sent some since they were last
    // read, SDL or Xlib holds some queued, or the interval has passed. Clears the mark.
    bool eventsMayWait();

private:
    std::unique_ptr<X11> m_x11;
};

} // namespace host
