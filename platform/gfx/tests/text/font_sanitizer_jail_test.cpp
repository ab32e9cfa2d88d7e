// The font sanitizer's jail holds: the jail's stand-in in the sanitizer's place, run by the sanitizer itself
// (FontSanitizer::sanitize, through the program jail it uses), cannot reach a Unix socket by its path, signal
// another process, leave a process behind, make a socket or an io_uring, or run another program, while each
// of those tries works when the same program runs outside the jail with the same arguments. A run that its
// deadline, its CPU limit or its caller's stop ends leaves no process behind either.
#include "FontSanitizer.h"

#include <sandbox/ProgramJail.h>
#include <sandbox/WorkerPool.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace gfx;

namespace {

// A copy of the jail's stand-in of this program's own, so that the processes of its program are this
// program's runs alone.
const std::filesystem::path& standIn() {
    static const testkit::TemporaryFolder folder;
    static const std::filesystem::path copy = [] {
        const auto original = sandbox::WorkerPool::workerProgram().parent_path() / "jailed_stand_in";
        std::error_code error;
        std::filesystem::copy_file(original, folder / "jailed_stand_in", error);
        return folder / "jailed_stand_in";
    }();
    return copy;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the stand-in wrote, run outside the jail with the arguments the sanitizer gives it; "exited <code>"
// when it wrote nothing.
std::string outside(const std::string& request) {
    const testkit::TemporaryFolder folder;
    const std::string input = folder.write("input.font", request).string();
    const std::string output = folder.write("output.font", "").string();
    const std::string program = standIn().string();
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(input.c_str()),
                               const_cast<char*>(output.c_str()), nullptr};
    char* const environment[] = {nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environment) != 0)
        return "not spawned";
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string written = fileText(output);
    return written.empty() ? "exited " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                           : written;
}

// What the stand-in wrote in the sanitizer's place, or why the sanitizer refused it.
std::string inside(const std::string& request) {
    const auto program = FontSanitizer::program();
    FontSanitizer::replaceProgramForTesting(standIn());
    const auto result = FontSanitizer::sanitize(
        std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
    FontSanitizer::replaceProgramForTesting(program);
    return result.sanitized() ? std::string(result.font.begin(), result.font.end()) : result.refusal;
}

// The processes of the stand-in's program still running.
std::vector<pid_t> standInProcesses() {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) == standIn())
            found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

// A listener on a Unix socket at a path of the test's own: a connection completes in its backlog.
struct UnixListener {
    testkit::TemporaryFolder folder;
    std::string path = (folder.path() / "listener").string();
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    UnixListener() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 16) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~UnixListener() { ::close(fd); }
    UnixListener(const UnixListener&) = delete;
    UnixListener& operator=(const UnixListener&) = delete;
};

// Another process of the test's user, which waits until it is killed.
struct OtherProcess {
    pid_t pid = ::fork();
    OtherProcess() {
        if (pid == 0) {
            for (;;)
                ::pause();
        }
    }
    ~OtherProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;
};

} // namespace

TEST(FontSanitizerJail, EachTryWorksOutsideAndFailsInside) {
    ASSERT_TRUE(std::filesystem::exists(standIn()));
    const UnixListener listener;
    ASSERT_GE(listener.fd, 0);
    const OtherProcess other;
    ASSERT_GT(other.pid, 0);
    const std::string eperm = std::to_string(EPERM);
    const struct {
        const char* name;
        std::string request;
        // What it writes outside, when it worked.
        std::string worked;
    } rows[] = {
        {"connect by path to a Unix listener", "connect " + listener.path, "0"},
        {"signal 0 to the test's process", "signal " + std::to_string(::getpid()), "0"},
        {"signal 0 to another process", "signal " + std::to_string(other.pid), "0"},
        {"signal 0 to every process", "signal -1", "0"},
        {"make an Internet socket", "socket", "0"},
        {"make an io_uring", "io_uring", "0"},
        // /usr/bin/true writes nothing and exits 0 when it runs.
        {"run /usr/bin/true", "exec /usr/bin/true", "exited 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outside(row.request), row.worked);
        // The filter refuses each, before the namespaces or Landlock would (where Landlock exists, its
        // execute right, which covers the sanitizer and its loader only, refuses the program too).
        EXPECT_EQ(inside(row.request), eperm);
    }
}

// A child forked to sleep past the answer is left running outside; inside it cannot be made, and nothing of
// the run is left once the sanitizer has answered.
TEST(FontSanitizerJail, NoProcessOfTheRunIsLeftAfterTheAnswer) {
    ASSERT_TRUE(standInProcesses().empty());
    const std::string request = "fork 20";
    const std::string forkedOutside = outside(request);
    ASSERT_TRUE(forkedOutside.starts_with("0 ")) << forkedOutside;
    const std::vector<pid_t> left = standInProcesses();
    EXPECT_EQ(left.size(), 1u);
    for (const pid_t pid : left)
        ::kill(pid, SIGKILL);
    // The sleeper is this process's grandchild, reaped by the system's reaper: wait until it is gone.
    for (int i = 0; i < 1000 && !standInProcesses().empty(); ++i)
        ::usleep(10'000);
    ASSERT_TRUE(standInProcesses().empty());

    EXPECT_EQ(inside(request), std::to_string(EPERM));
    EXPECT_TRUE(standInProcesses().empty());
}

// The jail itself (the sanitizer's limits are seconds long): a run its wall deadline or its CPU limit ends is
// killed, and nothing of it is left.
TEST(FontSanitizerJail, ARunItsLimitsEndIsKilledWhole) {
    const struct {
        const char* name;
        const char* request;
        std::uint64_t cpuSeconds;
        double wallSeconds;
    } rows[] = {
        {"the deadline on the wall", "sleep 600", 60, 1},
        {"the CPU limit", "spin", 1, 600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const testkit::TemporaryFolder folder;
        const std::array<std::string, 2> arguments{folder.write("input.font", row.request).string(),
                                                   folder.write("output.font", "").string()};
        sandbox::ProgramJail::Run run;
        run.program = standIn().string();
        run.arguments = arguments;
        run.readable = std::span(arguments).first(1);
        run.writable = std::span(arguments).last(1);
        run.cpuSeconds = row.cpuSeconds;
        run.wallSeconds = row.wallSeconds;
        const auto start = std::chrono::steady_clock::now();
        const auto ended = sandbox::ProgramJail::run(run);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(ended.started);
        // What ended it is the limit the row names: a second of CPU takes far less than half the deadline
        // even on a loaded machine.
        if (row.cpuSeconds < row.wallSeconds) {
            EXPECT_LT(took.count(), row.wallSeconds / 2);
        }
        EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL) << ended.status;
        EXPECT_TRUE(ended.held & sandbox::ProgramJail::Filter);
        EXPECT_TRUE(standInProcesses().empty());
    }
}

// A run its caller stops, once it knows it has no use for the answer: the stop ends it long before its
// deadline (the row would otherwise end by that deadline, and say so), and nothing of it is left, whether the
// stop comes before the program starts or while it runs.
TEST(FontSanitizerJail, ARunItsCallerStopsIsKilledWhole) {
    const testkit::TemporaryFolder folder;
    const std::array<std::string, 2> arguments{folder.write("input.font", "sleep 600").string(),
                                               folder.write("output.font", "").string()};
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "stopped before it starts" : "stopped while it runs");
        const int stop = ::eventfd(0, EFD_CLOEXEC);
        ASSERT_GE(stop, 0);
        sandbox::ProgramJail::Run run;
        run.program = standIn().string();
        run.arguments = arguments;
        run.readable = std::span(arguments).first(1);
        run.writable = std::span(arguments).last(1);
        run.cpuSeconds = 60;
        run.wallSeconds = 20;
        run.stop = stop;
        const std::uint64_t one = 1;
        if (early) {
            ASSERT_EQ(::write(stop, &one, sizeof one), ssize_t(sizeof one));
        }
        std::thread stopper([&] {
            if (early)
                return;
            // Once the stand-in runs, which its process's program says.
            for (int i = 0; i < 2000 && standInProcesses().empty(); ++i)
                ::usleep(5'000);
            (void)!::write(stop, &one, sizeof one);
        });
        const auto ended = sandbox::ProgramJail::run(run);
        stopper.join();
        ::close(stop);
        ASSERT_TRUE(ended.started);
        EXPECT_TRUE(ended.stopped);
        EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL) << ended.status;
        EXPECT_TRUE(standInProcesses().empty());
    }
}

// The sanitizer started ahead: stopped, it answers that it was stopped (not that it took too long, as its
// deadline would); left to answer, it answers as a run of its own does.
TEST(FontSanitizerJail, ARunStartedAheadIsStoppedOrAnswersAsItsOwn) {
    const auto program = FontSanitizer::program();
    FontSanitizer::replaceProgramForTesting(standIn());
    const auto bytesOf = [](const std::string& request) {
        return std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
    };
    const std::string sleeper = "sleep 600";
    {
        FontSanitizer::Running running(bytesOf(sleeper));
        running.stop();
        EXPECT_EQ(running.result().refusal, FontSanitizer::kStopped);
    }
    { // Unanswered, it stops as it goes.
        const FontSanitizer::Running running(bytesOf(sleeper));
    }
    EXPECT_TRUE(standInProcesses().empty());
    const std::string quick = "sleep 0";
    FontSanitizer::Running running(bytesOf(quick));
    const auto answered = running.result();
    const auto own = FontSanitizer::sanitize(bytesOf(quick));
    FontSanitizer::replaceProgramForTesting(program);
    EXPECT_TRUE(answered.sanitized()) << answered.refusal;
    EXPECT_EQ(answered.font, own.font);
    EXPECT_EQ(std::string(answered.font.begin(), answered.font.end()), "0");
}
