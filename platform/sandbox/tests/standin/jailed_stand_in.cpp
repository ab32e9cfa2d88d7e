// Stands in for a program run in the program jail, called as the jail calls the font sanitizer: `<program>
// <input> <output>`. The input names one try; the stand-in writes into the output what came of it, "0" when
// the call did what it asks, else its errno value:
// - `connect <path>`: a Unix stream socket connected to the listener at the path;
// - `signal <pid>`: signal 0 to the process;
// - `fork <seconds>`: a child in a session of its own that sleeps that long ("0 <pid>", then it answers at
//   once);
// - `socket`: an Internet stream socket;
// - `io_uring`: an io_uring instance;
// - `exec <path>`: the program at the path, which then answers instead (nothing written, when it ran);
// - `sleep <seconds>`: sleeps that long, then answers "0";
// - `spin`: computes without end;
// - `report`: what the process holds: its environment's size, the descriptors above the standard streams,
//   its core, address space (KiB) and process limits, and whether /etc/hostname opens ("read-outside").
// Each try uses the C library's calls only, as a program taken over would.
#include <fcntl.h>
#include <linux/io_uring.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

std::string outcome(bool worked) {
    return worked ? "0" : std::to_string(errno);
}

std::string tryConnect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return outcome(false);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return outcome(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
}

std::string tryFork(int seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const timespec sleep{seconds, 0};
        ::nanosleep(&sleep, nullptr);
        ::_exit(0);
    }
    return child > 0 ? "0 " + std::to_string(child) : outcome(false);
}

std::string tryIoUring() {
    io_uring_params parameters{};
    const long fd = ::syscall(SYS_io_uring_setup, 1, &parameters);
    return outcome(fd >= 0);
}

std::string report() {
    int variables = 0;
    for (char** entry = environ; entry && *entry; ++entry)
        ++variables;
    std::string text = std::to_string(variables) + "\n";
    for (int fd = 3; fd < 64; ++fd) {
        if (::close(fd) == 0 || errno != EBADF)
            text += "open " + std::to_string(fd) + "\n";
    }
    for (const int resource : {RLIMIT_CORE, RLIMIT_AS, RLIMIT_NPROC}) {
        rlimit limit{};
        ::getrlimit(resource, &limit);
        const rlim_t value = resource == RLIMIT_AS ? limit.rlim_cur / 1024 : limit.rlim_cur;
        text += std::to_string(value) + "\n";
    }
    if (const int fd = ::open("/etc/hostname", O_RDONLY); fd >= 0)
        text += "read-outside\n";
    return text;
}

std::string attempt(const std::string& what, const std::string& argument) {
    if (what == "connect")
        return tryConnect(argument);
    if (what == "signal")
        return outcome(::kill(pid_t(std::atoi(argument.c_str())), 0) == 0);
    if (what == "fork")
        return tryFork(std::atoi(argument.c_str()));
    if (what == "socket")
        return outcome(::socket(AF_INET, SOCK_STREAM, 0) >= 0);
    if (what == "io_uring")
        return tryIoUring();
    if (what == "exec") {
        char* const arguments[] = {const_cast<char*>(argument.c_str()), nullptr};
        char* const environment[] = {nullptr};
        ::execve(argument.c_str(), arguments, environment);
        return outcome(false);
    }
    if (what == "sleep") {
        const timespec sleep{std::atoi(argument.c_str()), 0};
        return outcome(::nanosleep(&sleep, nullptr) == 0);
    }
    if (what == "spin") {
        // The empty statement the compiler must keep makes the loop one it may not assume ends.
        for (;;)
            asm volatile("");
    }
    if (what == "report")
        return report();
    return "unknown try";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    char line[4096] = {};
    const int input = ::open(argv[1], O_RDONLY);
    if (input < 0 || ::read(input, line, sizeof line - 1) < 0)
        return 3;
    ::close(input);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const auto space = text.find(' ');
    const std::string what = text.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : text.substr(space + 1);
    const std::string answer = attempt(what, argument);
    const int output = ::open(argv[2], O_WRONLY);
    if (output < 0 || ::write(output, answer.data(), answer.size()) != ssize_t(answer.size()))
        return 4;
    return 0;
}
