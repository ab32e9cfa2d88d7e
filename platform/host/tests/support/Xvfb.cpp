#include "Xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The full path of `name` on PATH, or "" when it is not there.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

} // namespace

std::unique_ptr<Xvfb> Xvfb::start(std::string& why, double timeoutSeconds) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    // The read end stays with us; the write end is where Xvfb reports its display number.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                  "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Found before the fork: between fork and exec the child may only make async-signal-safe calls.
    std::string program = findProgram("Xvfb");
    if (program.empty()) {
        close(fds[0]);
        close(fds[1]);
        why = "cannot run Xvfb: not found on PATH";
        return nullptr;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The server dies with the test program, even one that crashes: an orphan would keep the
        // program's output pipe open and leave ctest waiting for it until the time limit.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    const int forkError = errno;
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        why = std::string("cannot run Xvfb: ") + std::strerror(forkError);
        return nullptr;
    }

    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    int remainingMs = int(timeoutSeconds * 1000);
    while (remainingMs > 0 && (number.empty() || number.back() != '\n')) {
        int ready = poll(&waiting, 1, 100);
        remainingMs -= 100;
        if (ready <= 0)
            continue;
        char buffer[32];
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break; // Xvfb exited without a display
        number.append(buffer, size_t(got));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        why = "Xvfb did not report a display";
        return nullptr;
    }
    return std::unique_ptr<Xvfb>(new Xvfb(pid, ":" + number));
}

Xvfb::~Xvfb() {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
