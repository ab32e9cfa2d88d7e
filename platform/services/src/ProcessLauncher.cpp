/*
 * Starts programs without a shell, either reporting their end later or collecting their standard
 * output while the caller waits. launch() spawns the child, lets a detached thread wait for it and
 * races that against a time limit on the main queue; output() reads a pipe until end of file, the
 * deadline or a size cap. Both use SpawnSetup for a clean set of streams and signals, and both
 * reap the child through waitFor(). The recording launcher notes the calls and answers with preset
 * results, or forwards launches to another launcher.
 */
#include <services/ProcessLauncher.h>

#include <core/DispatchQueue.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace services {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ProcessLauncher>& sharedLauncher() {
    static std::shared_ptr<ProcessLauncher> launcher;
    return launcher;
}

// "60 s", "2.5 s".
std::string secondsText(double seconds) {
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

ProcessResult notStarted(std::string reason) {
    return ProcessResult{ProcessResult::Outcome::NotStarted, -1, std::move(reason)};
}

// Expects a status filled in by waitpid(). A program killed by a signal has no exit code, so it
// carries -1 and the signal number goes into the reason.
ProcessResult resultOf(int status) {
    if (WIFEXITED(status))
        return ProcessResult{ProcessResult::Outcome::Exited, WEXITSTATUS(status), {}};
    if (WIFSIGNALED(status))
        return ProcessResult{ProcessResult::Outcome::Signalled, -1,
                             "ended by signal " + std::to_string(WTERMSIG(status))};
    return notStarted("unknown status");
}

// Blocks until the child ends and reaps it, so call it once per child. A signal arriving in this
// thread merely restarts the wait. The -1 for failure is distinct from the status of a normal
// exit: exit code 1, for instance, arrives as 256 on Linux.
int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// Owns the spawn attributes: the null device as standard input (and, unless given, as the other two
// streams), default signal handling and an empty signal mask in the child.
class SpawnSetup {
public:
    explicit SpawnSetup(int outputFd = -1) {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
        posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
        // The copy made by dup2 does not inherit close-on-exec, so descriptor 1 stays open in the
        // program while the original pipe end closes at exec.
        if (outputFd >= 0)
            posix_spawn_file_actions_adddup2(&m_actions, outputFd, 1);
        else
            posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, 2, "/dev/null", O_WRONLY, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t all;
        sigfillset(&all);
        // The actions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
        // reset.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        // The mask and default set above take effect only with these flags.
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    // Copying would let two objects destroy the same attributes and file actions.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The process id, or the error number.
    std::pair<pid_t, int> spawn(const std::vector<std::string>& arguments) {
        // The pointers borrow the strings in arguments, which must stay unchanged until the spawn
        // call returns. The list must not be empty, since argv[0] names the program; both callers
        // check that first.
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        // Looks the program up in PATH when its name has no slash. The error comes back as the
        // return value, not through errno.
        int error = posix_spawnp(&pid, argv[0], &m_actions, &m_attributes, argv.data(), environ);
        return {pid, error};
    }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// Even a launch that fails at once reports through the queue, so the completion does not run
// before launch() returns.
void reportLater(ProcessLauncher::Completion completion, ProcessResult result) {
    core::DispatchQueue::main().async([completion = std::move(completion), result = std::move(result)] {
        if (completion)
            completion(result);
    });
}

} // namespace

std::shared_ptr<ProcessLauncher> ProcessLauncher::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedLauncher())
        sharedLauncher() = std::make_shared<SpawnProcessLauncher>();
    return sharedLauncher();
}

void ProcessLauncher::setShared(std::shared_ptr<ProcessLauncher> launcher) {
    std::lock_guard lock(sharedMutex());
    sharedLauncher() = std::move(launcher);
}

// The time limit bounds the wait for a report, not the life of the program: nothing is killed, and
// the waiting thread still reaps the child whenever it ends. With a limit of 60 s and an exit
// after 2 s, the exit is reported and the timer later finds nothing to do.
void SpawnProcessLauncher::launch(std::vector<std::string> arguments, double timeLimitSeconds,
                                  Completion completion) {
    if (arguments.empty() || arguments[0].empty()) {
        reportLater(std::move(completion), notStarted("no program"));
        return;
    }
    auto [pid, error] = SpawnSetup().spawn(arguments);
    if (error != 0) {
        reportLater(std::move(completion), notStarted(arguments[0] + ": " + std::strerror(error)));
        return;
    }

    // Whichever comes first, the exit or the time limit, reports; both run on the main queue.
    struct Pending {
        Completion completion;
        bool reported{false};
        void report(const ProcessResult& result) {
            if (reported)
                return;
            // Set before the call, so a completion that runs the main queue itself cannot be
            // reported a second time.
            reported = true;
            if (completion)
                completion(result);
            // Frees whatever the completion captured now, since the timer may hold this object
            // until the limit passes.
            completion = nullptr;
        }
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(completion)});
    // Whether a program still running is a fault is the caller's to say (and to log).
    core::DispatchQueue::main().asyncAfter(timeLimitSeconds, [pending, limit = timeLimitSeconds] {
        pending->report(
            ProcessResult{ProcessResult::Outcome::TimedOut, -1, "still running after " + secondsText(limit)});
    });
    // waitpid() blocks, so it gets a thread of its own instead of holding up the main queue.
    std::thread([child = pid, pending]() mutable {
        int status = waitFor(child);
        ProcessResult result = status < 0 ? notStarted("lost track of the program") : resultOf(status);
        // The pending state moves on to the main queue, so it is released there.
        core::DispatchQueue::main().async(
            [pending = std::move(pending), result = std::move(result)] { pending->report(result); });
    }).detach();
}

// Blocks the calling thread. A program that succeeds without printing gives an empty string,
// whereas a failed start, a nonzero exit, a signal or a timeout gives nullopt and drops any text
// already read.
std::optional<std::string> SpawnProcessLauncher::output(const std::vector<std::string>& arguments,
                                                        double timeoutSeconds) {
    if (arguments.empty() || arguments[0].empty())
        return std::nullopt;
    int fds[2];
    // Close-on-exec keeps the raw pipe ends out of programs started elsewhere; an inherited write
    // end would hold back end of file.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    auto [pid, error] = SpawnSetup(fds[1]).spawn(arguments);
    // The parent must drop its write end, or read() would not see end of file when the child
    // finishes.
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string text;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        // Recomputed on each pass, so interrupted calls and slow trickles of output do not extend
        // the deadline. The cast truncates, so less than one millisecond left counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd poller{fds[0], POLLIN, 0};
        int ready = poll(&poller, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, std::size_t(got));
        // The shift binds tighter than the comparison, so the cap is 1048576 bytes. It is tested
        // after the append, so the text can exceed it by up to one buffer before the loop stops.
        if (text.size() > 1 << 20) {
            timedOut = true; // far more than any query answers: treat as runaway
            break;
        }
    }
    close(fds[0]);
    // The kill must come before the wait below, which would otherwise last as long as the program
    // does. The child is not yet reaped, so its pid cannot have been reused.
    if (timedOut)
        kill(pid, SIGKILL);
    int status = waitFor(pid);
    if (timedOut || status < 0 || !resultOf(status).succeeded())
        return std::nullopt;
    return text;
}

bool SpawnProcessLauncher::isAvailable(const std::string& program) const {
    // Directories often carry the execute permission as well, hence the test for a regular file.
    auto executable = [](const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
    };
    if (program.empty())
        return false;
    // A name with a slash is taken as a path and PATH is not consulted, as posix_spawnp() does.
    if (program.find('/') != std::string::npos)
        return executable(program);
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    // Takes one folder per pass. For "/usr/bin::/bin" it tries /usr/bin, passes over the empty
    // entry and tries /bin; without a further colon, substr() takes the remainder and the loop
    // ends.
    while (!rest.empty()) {
        auto colon = rest.find(':');
        auto folder = rest.substr(0, colon);
        if (!folder.empty() && executable(std::filesystem::path(folder) / program))
            return true;
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

void RecordingProcessLauncher::launch(std::vector<std::string> arguments, double timeLimitSeconds,
                                      Completion completion) {
    // Must copy, because the arguments are moved into the forwarded call below.
    m_calls.push_back(arguments);
    m_timeLimits.push_back(timeLimitSeconds);
    if (m_forward) {
        m_forward->launch(std::move(arguments), timeLimitSeconds, std::move(completion));
        return;
    }
    reportLater(std::move(completion), m_result);
}

// Answers with the preset output and does not forward, even when a forwarding launcher is set. The
// call joins m_calls but adds no time limit, so entries of the two lists correspond only while no
// output() call is mixed in.
std::optional<std::string> RecordingProcessLauncher::output(const std::vector<std::string>& arguments,
                                                            double) {
    m_calls.push_back(arguments);
    return m_output;
}

bool RecordingProcessLauncher::isAvailable(const std::string& program) const {
    // An empty list means no restriction: every program counts as available.
    if (m_available.empty())
        return true;
    return std::find(m_available.begin(), m_available.end(), program) != m_available.end();
}

} // namespace services
