#include "Xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        why = std::string("cannot run Xvfb: ") + std::strerror(spawned);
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
