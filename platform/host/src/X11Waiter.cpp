#include "X11Waiter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace host {

struct X11Waiter::X11 {
    Display* display{nullptr};
    int wakeFd{-1};
    // The server may have sent something that SDL has not read (at first: anything).
    bool mark{true};
    std::chrono::steady_clock::time_point lastRead{};

    ~X11() {
        if (wakeFd >= 0)
            close(wakeFd);
    }
};

std::shared_ptr<X11Waiter> X11Waiter::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return nullptr;
    auto x11 = std::make_unique<X11>();
    x11->display = info.info.x11.display;
    x11->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (x11->wakeFd < 0)
        return nullptr;
    return std::make_shared<X11Waiter>(std::move(x11));
}

X11Waiter::X11Waiter(std::unique_ptr<X11> x11) : m_x11(std::move(x11)) {}

X11Waiter::~X11Waiter() = default;

void X11Waiter::wait(std::optional<double> timeoutSeconds) {
    X11& x = *m_x11;
    // Sends what SDL asked of the server, and looks at what has come: a sleep with events already read
    // from the connection would not end when they are due.
    if (x.mark || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XPending(x.display) > 0) {
        x.mark = true;
        return;
    }
    pollfd fds[2] = {{ConnectionNumber(x.display), POLLIN, 0}, {x.wakeFd, POLLIN, 0}};
    timespec timeout{};
    if (timeoutSeconds) {
        const double seconds = std::clamp(*timeoutSeconds, 0.0, 3600.0);
        timeout.tv_sec = time_t(seconds);
        timeout.tv_nsec = long((seconds - double(timeout.tv_sec)) * 1e9);
    }
    const int ready = ppoll(fds, 2, timeoutSeconds ? &timeout : nullptr, nullptr);
    if (ready < 0) {
        // A signal: SDL turns an interrupt into a quit event when its events are read.
        x.mark = errno == EINTR;
        return;
    }
    if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(x.wakeFd, &count, sizeof count);
    }
    // Readable, or the connection failed: SDL's reading reports that.
    if (fds[0].revents != 0)
        x.mark = true;
}

void X11Waiter::wake() {
    const std::uint64_t one = 1;
    // The counter only saturates; a full counter still wakes the wait.
    [[maybe_unused]] const auto written = ::write(m_x11->wakeFd, &one, sizeof one);
}

bool X11Waiter::eventsMayWait() {
    X11& x = *m_x11;
    const auto now = std::chrono::steady_clock::now();
    const bool due = x.mark || now - x.lastRead >= std::chrono::duration<double>(kPumpInterval) ||
                     SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
                     XEventsQueued(x.display, QueuedAlready) > 0;
    x.mark = false;
    if (due)
        x.lastRead = now;
    return due;
}

} // namespace host
