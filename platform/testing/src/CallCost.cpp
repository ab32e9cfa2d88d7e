/*
 * Measures the CPU time and resident memory growth of a call by running it in a forked child, so a
 * crash, a hang or exhausted memory ends only that child. The child prepares, caps its address
 * space, measures the yardstick before and after the call, and writes four numbers and the answer
 * to a pipe. The parent reads the pipe until it closes or the wall-time limit passes, reaps the
 * child, and either parses the report or says how the child ended. Sanitizer builds run the call
 * without the address cap and the yardstick.
 */
#include <testkit/CallCost.h>

#include "Sanitized.h"

#include <dirent.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

namespace testkit {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes (0 when missing).
std::uint64_t statusBytes(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole name match, not just the start of a longer one. The number parser
    // skips the padding and stops before "kB": "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616.
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoull(line.substr(prefix.size())) * 1024;
    }
    return 0;
}

// CPU time of the processes this one started that still run (a call may hand its work to a helper process
// and keep it for the next call), from their /proc/<pid>/stat.
double runningChildrenCpuSeconds() {
    const pid_t self = getpid();
    const double tick = double(sysconf(_SC_CLK_TCK));
    double total = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir("/proc"), closedir);
    if (!folder)
        return 0;
    while (const dirent* entry = readdir(folder.get())) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ... utime stime ...": the name ends at the last ')'; utime is the 14th
        // field.
        const auto close = line.rfind(')');
        // A process may end between the listing and the read; its line is then empty and it is
        // skipped.
        if (close == std::string::npos)
            continue;
        // Skipping ") " leaves the state as the first field read, hence the index starting at 3:
        // in "42 (a b) S 7 ..." S is field 3 and the parent, 7, field 4.
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        std::uint64_t parent = 0, user = 0, system = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index == 4)
                parent = std::strtoull(field.c_str(), nullptr, 10);
            else if (index == 14)
                user = std::strtoull(field.c_str(), nullptr, 10);
            else if (index == 15)
                system = std::strtoull(field.c_str(), nullptr, 10);
        }
        // Times are in clock ticks: at 100 ticks a second, 150 ticks add 1.5 s.
        if (pid_t(parent) == self)
            total += double(user + system) / tick;
    }
    return total;
}

// This process's CPU time, and its children's: those it reaped and those still running. Looking through
// /proc for the running ones costs a few milliseconds, kept out of the measure: at its start it comes
// before this process's own time is read, at its end after.
enum class Edge { Start, End };
// RUSAGE_CHILDREN covers only children already waited for. A helper reaped between the two
// readings moves from the running sum into it, so the difference still counts its time once.
double cpuSeconds(Edge edge) {
    auto seconds = [](const timeval& value) { return double(value.tv_sec) + double(value.tv_usec) / 1e6; };
    const double running = edge == Edge::Start ? runningChildrenCpuSeconds() : 0;
    rusage usage{};
    rusage children{};
    getrusage(RUSAGE_SELF, &usage);
    getrusage(RUSAGE_CHILDREN, &children);
    const double own = seconds(usage.ru_utime) + seconds(usage.ru_stime) + seconds(children.ru_utime) +
                       seconds(children.ru_stime);
    return own + (edge == Edge::Start ? running : runningChildrenCpuSeconds());
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    // One write may take only part of the text, so each round goes on from what was accepted.
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return;
        done += std::size_t(wrote);
    }
}

void resetPeakResident() {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5"; // the peak resident size starts again from here
}

struct Measured {
    double cpu{0};
    std::uint64_t growth{0};
};

// The peak is reset before the baseline is read, so earlier peaks don't count: a baseline of 100
// MB and a peak of 164 MB give 64 MB. If the call throws, no figures come back and the caller's
// stay 0.
template <typename Call> Measured measure(Call&& call) {
    resetPeakResident();
    const std::uint64_t baseline = statusBytes("VmRSS");
    const double before = cpuSeconds(Edge::Start);
    call();
    Measured measured;
    measured.cpu = cpuSeconds(Edge::End) - before;
    const std::uint64_t peak = statusBytes("VmHWM");
    measured.growth = peak > baseline ? peak - baseline : 0;
    return measured;
}

// Leaves through _exit, so the exit handlers and buffered output inherited from the parent don't
// run or appear a second time.
[[noreturn]] void runChild(int fd, const std::function<void()>& prepare,
                           const std::function<void()>& yardstick, const std::function<std::string()>& call,
                           const CallLimits& limits) {
    // Further malloc arenas, made for threads, would reserve address space and use up the cap
    // below, which counts mappings rather than memory in use.
    mallopt(M_ARENA_MAX, 1);
    std::string answer;
    Measured measured;
    Measured yard;
    try {
        if (prepare)
            prepare();
        if (callLimitsApply()) {
            // The cap is set after the preparation and on top of what is mapped by then: 300 MB
            // mapped and an allowance of 512 MB give 812 MB.
            const std::uint64_t mapped = statusBytes("VmSize");
            const rlimit limit{rlim_t(mapped + limits.addressSpace), rlim_t(mapped + limits.addressSpace)};
            setrlimit(RLIMIT_AS, &limit);
        }
        // Where no CPU time is compared, a yardstick would only cost the row its time.
        const bool againstYardstick = yardstick && callLimitsApply();
        if (againstYardstick) {
            yard = measure(yardstick);
            // Hands freed heap pages back to the kernel; left resident, they would raise the next
            // baseline and hide growth that reuses them.
            malloc_trim(0);
        }
        measured = measure([&] { answer = call(); });
        if (againstYardstick) {
            malloc_trim(0);
            // The machine may slow down during the call, so the dearer of the two runs counts:
            // 0.08 s before and 0.16 s after give 0.16 s.
            const Measured after = measure(yardstick);
            yard.cpu = std::max(yard.cpu, after.cpu);
            yard.growth = std::max(yard.growth, after.growth);
        }
    } catch (const std::bad_alloc&) {
        // An allocation refused by the address cap usually ends here. An exception still counts as
        // an answer, so the parent sees a call that returned.
        answer = "exception: bad_alloc";
    } catch (const std::exception& error) {
        answer = std::string("exception: ") + error.what();
    }
    // The answer goes last because it may hold line breaks itself; the parent reads the four
    // numbers in this same order.
    std::ostringstream out;
    out << measured.cpu << '\n'
        << measured.growth << '\n'
        << yard.cpu << '\n'
        << yard.growth << '\n'
        << answer;
    writeAll(fd, out.str());
    ::close(fd);
    ::_exit(0);
}

} // namespace

bool callLimitsApply() {
#if defined(TESTKIT_SANITIZED)
    return false;
#else
    return true;
#endif
}

// The floor of 1 ms avoids dividing by zero when no yardstick was measured.
double CallCost::relativeCpu() const {
    return cpuSeconds / std::max(yardstickCpuSeconds, 1e-3);
}

namespace {
// `measureCheapWork`'s yardstick, and what it costs on a quiet machine (0.08 s on the development
// machines; a faster machine only keeps the bound at its round figure).
constexpr std::uint64_t kCheapWorkPicture = 64ull << 20;
constexpr double kCheapWorkQuietSeconds = 0.08;
} // namespace

// The bound only ever widens: with a yardstick of 0.16 s, twice the quiet figure, 3 s becomes 6 s,
// while 0.04 s or no yardstick leaves it at 3 s.
bool CallCost::withinSecondsHere(double seconds) const {
    return cpuSeconds <= seconds * std::max(1.0, yardstickCpuSeconds / kCheapWorkQuietSeconds);
}

CallCost measureCheapWork(const std::function<void()>& prepare, const std::function<std::string()>& call,
                          CallLimits limits) {
    return measureCallAgainst(
        prepare, [] { fillPicture(kCheapWorkPicture); }, call, limits);
}

std::string CallCost::figures() const {
    if (!returned)
        return ending;
    char line[160];
    int length = std::snprintf(line, sizeof line, "returned, cpu %.2f s", cpuSeconds);
    if (againstYardstick)
        length += std::snprintf(line + length, sizeof line - std::size_t(length),
                                " (%.2f yardsticks of %.2f s)", relativeCpu(), yardstickCpuSeconds);
    // The shift rounds growth down to whole units of 1048576 bytes.
    std::snprintf(line + length, sizeof line - std::size_t(length), ", +%llu MB, child %.1f s",
                  static_cast<unsigned long long>(residentGrowth >> 20), wallSeconds);
    return line;
}

void fillPicture(std::uint64_t bytes) {
    // The buffer starts uninitialised, so the first loop's writes are what make its pages
    // resident.
    auto picture = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    for (std::uint64_t i = 0; i < bytes; ++i)
        picture[i] = std::uint8_t(i * 31);
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < bytes; ++i)
        sum += picture[i];
    // The volatile store keeps the sum in use, so the compiler can't drop the loops.
    volatile std::uint64_t sink = sum;
    (void)sink;
}

CallCost measureCall(const std::function<void()>& prepare, const std::function<std::string()>& call,
                     CallLimits limits) {
    return measureCallAgainst(prepare, {}, call, limits);
}

CallCost measureCallAgainst(const std::function<void()>& prepare, const std::function<void()>& yardstick,
                            const std::function<std::string()>& call, CallLimits limits) {
    CallCost cost;
    cost.againstYardstick = yardstick && callLimitsApply();
    int fds[2];
    if (::pipe(fds) != 0) {
        cost.ending = std::string("pipe: ") + std::strerror(errno);
        return cost;
    }
    // The child gets a copy of memory but only the calling thread. What the functions change there
    // stays there; only the report comes back.
    const pid_t child = ::fork();
    if (child < 0) {
        cost.ending = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return cost;
    }
    if (child == 0) {
        ::close(fds[0]);
        runChild(fds[1], prepare, yardstick, call, limits);
    }
    ::close(fds[1]);

    std::string report;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::duration<double>(limits.wallSeconds);
    bool timedOut = false;
    for (;;) {
        // Recomputed each round, so interrupted polls and partial reports don't extend the
        // deadline. Less than a millisecond left rounds to 0 and counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            timedOut = polled == 0;
            break;
        }
        char buffer[4096];
        // With the parent's write end closed, a read of 0 means that no process holds the pipe
        // open for writing any more.
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        report.append(buffer, std::size_t(got));
    }
    ::close(fds[0]);
    // A hung child must be killed first, or the wait below would block with it.
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Covers the child's whole life, preparation and yardstick runs included, not just the call.
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (timedOut) {
        cost.ending = "killed after the wall-time limit";
        return cost;
    }
    if (WIFSIGNALED(status)) {
        cost.ending = std::string("signal ") + strsignal(WTERMSIG(status));
        return cost;
    }
    // An empty report catches a call that ended the process itself, even with status 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) {
        cost.ending = "exited with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return cost;
    }
    std::istringstream in(report);
    in >> cost.cpuSeconds >> cost.residentGrowth >> cost.yardstickCpuSeconds >> cost.yardstickResidentGrowth;
    // Skips the line break after the fourth number; the rest, up to a NUL byte if it has one, is
    // the answer, line breaks included.
    in.ignore(1);
    std::getline(in, cost.answer, '\0');
    cost.returned = true;
    return cost;
}

} // namespace testkit
