#include "PipeFeeder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orlin {

namespace {

// Larger pipes need fewer waits; the system caps the size (/proc/sys/fs/pipe-max-size, 1 MiB by default).
constexpr int kWantedCapacity = 1 << 20;
// Bounds on one sleep: short enough that a reader faster than its last pace finds data, long enough that
// a reader that stalls costs few wake-ups.
constexpr double kShortestWait = 50e-6;
constexpr double kLongestWait = 5e-3;
// The first wait, before the reader's pace is known.
constexpr double kFirstWait = 200e-6;

using Clock = std::chrono::steady_clock;

timespec toTimespec(double seconds) {
    const auto nanoseconds = static_cast<long>(seconds * 1e9);
    return {static_cast<time_t>(nanoseconds / 1'000'000'000), nanoseconds % 1'000'000'000};
}

} // namespace

PipeFeeder::PipeFeeder(int fd) : m_fd(fd) {
    (void)::fcntl(fd, F_SETPIPE_SZ, kWantedCapacity);
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    m_capacity = capacity > 0 ? static_cast<std::size_t>(capacity) : std::size_t{1} << 16;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool PipeFeeder::write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(static_cast<size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!waitForRoom())
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool PipeFeeder::waitForRoom() {
    const std::size_t half = m_capacity / 2;
    double wait = kFirstWait;
    for (;;) {
        int queued = 0;
        if (::ioctl(m_fd, FIONREAD, &queued) != 0)
            return false;
        if (static_cast<std::size_t>(queued) <= half)
            return true;
        if (m_bytesPerSecond > 0)
            wait = std::clamp(static_cast<double>(static_cast<std::size_t>(queued) - half) / m_bytesPerSecond,
                              kShortestWait, kLongestWait);
        // Asks for no event but the reader's going (always reported), so a read does not end the sleep.
        pollfd watched{m_fd, 0, 0};
        const timespec timeout = toTimespec(wait);
        const auto start = Clock::now();
        ++m_waits;
        const int ready = ::ppoll(&watched, 1, &timeout, nullptr);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;
        int left = 0;
        if (::ioctl(m_fd, FIONREAD, &left) != 0)
            return false;
        const double slept = std::chrono::duration<double>(Clock::now() - start).count();
        if (left < queued && slept > 0) {
            m_bytesPerSecond = static_cast<double>(queued - left) / slept;
        } else {
            // Nothing taken: the reader is busy elsewhere; wait longer next time.
            m_bytesPerSecond = 0;
            wait = std::min(wait * 2, kLongestWait);
        }
    }
}

} // namespace orlin
