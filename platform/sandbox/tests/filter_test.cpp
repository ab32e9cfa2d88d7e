// The worker's sandbox holds: a process that entered it through the worker's own entry (Sandbox::enter, the
// one that builds the worker's filter) cannot open a file, reach the network, start a program or a process,
// raise a limit, trace or signal another process, read another process's CPU clock or learn which CPUs it may
// run on, or take a priority-inheritance lock, while each of those calls works in the same program before it
// enters; what the work needs (threads, memory, its clocks, locks and condition variables, its socket, the
// memory files it was handed) still works inside. Each try runs in a child of its own, so that a call that
// ends the process ends only that try.
#include "Sandbox.h"

#include <testkit/TemporaryFolder.h>
#include <testkit/UserNamespaces.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/sched.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using sandbox::Confinement;
using sandbox::worker::Sandbox;

// What a try does: 0 when the call did what it asks, else the errno it failed with.
using Call = std::function<int()>;

int failure() {
    return errno != 0 ? errno : -1;
}

// How a try in a child ended.
struct Ended {
    // By a signal (the filter may end the process rather than refuse the call).
    bool bySignal{false};
    // The try's code (0: the call worked), when it ended by itself.
    int code{-1};
};

// The exit code of a child whose sandbox did not hold.
constexpr int kNotConfined = 250;

// Runs `call` in a child of this process, which first runs `setup` and, when `enter`, enters the sandbox with
// `socket` as its socket.
Ended inChild(const Call& call, bool enter, int socket, const std::function<void()>& setup = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (setup)
            setup();
        if (enter) {
            const Confinement confinement = Sandbox::enter(socket, {});
            if (!confinement.holds(Confinement::NoNewPrivileges) || !confinement.holds(Confinement::Filter))
                ::_exit(kNotConfined);
        }
        errno = 0;
        const int code = call();
        ::_exit(code < 0 || code > 200 ? 200 : code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return {};
    if (WIFSIGNALED(status))
        return {true, -1};
    return {false, WEXITSTATUS(status)};
}

// A socket pair: the child's end is the sandbox's socket.
struct SocketPair {
    int ends[2]{-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends); }
    ~SocketPair() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
};

// A TCP listener on the loopback address: a connection completes in its backlog without being accepted.
struct LoopbackListener {
    int fd{-1};
    sockaddr_in address{};
    LoopbackListener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~LoopbackListener() { ::close(fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
};

int waitForChildOf(long pid) {
    int status = 0;
    ::waitpid(pid_t(pid), &status, 0);
    return 0;
}

TEST(Sandbox, EachForbiddenCallWorksBeforeAndFailsOrEndsTheProcessAfter) {
    const testkit::TemporaryFolder folder;
    const std::string readable = folder.write("readable.txt", "what a worker taken over would want").string();
    const LoopbackListener listener;
    ASSERT_GE(listener.fd, 0);
    const pid_t parent = ::getpid();
    struct Row {
        const char* name;
        Call call;
        // What the filter answers.
        int refusal;
        std::function<void()> setup = {};
    };
    const Row rows[] = {
        {"open an existing readable file",
         [&] {
             const int fd = ::open(readable.c_str(), O_RDONLY);
             return fd >= 0 ? 0 : failure();
         },
         EPERM},
        {"openat2 the same file",
         [&] {
             struct {
                 std::uint64_t flags, mode, resolve;
             } how{O_RDONLY, 0, 0};
             const long fd = ::syscall(SYS_openat2, AT_FDCWD, readable.c_str(), &how, sizeof how);
             return fd >= 0 ? 0 : failure();
         },
         EPERM},
        {"create a socket and connect to a loopback listener",
         [&] {
             const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
             if (fd < 0)
                 return failure();
             return ::connect(fd, reinterpret_cast<const sockaddr*>(&listener.address),
                              sizeof listener.address) == 0
                        ? 0
                        : failure();
         },
         EPERM},
        {"exec a program",
         [] {
             char* const argv[] = {const_cast<char*>("true"), nullptr};
             char* const environment[] = {nullptr};
             ::execve("/bin/true", argv, environment);
             return failure();
         },
         EPERM},
        {"fork",
         [] {
             const pid_t pid = ::fork();
             if (pid == 0)
                 ::_exit(0);
             return pid > 0 ? waitForChildOf(pid) : failure();
         },
         EPERM},
        {"clone3 a process",
         [] {
             clone_args arguments{};
             arguments.exit_signal = SIGCHLD;
             const long pid = ::syscall(SYS_clone3, &arguments, sizeof arguments);
             if (pid == 0)
                 ::_exit(0);
             return pid > 0 ? waitForChildOf(pid) : failure();
         },
         ENOSYS},
        {"spawn a program",
         [] {
             char* const argv[] = {const_cast<char*>("true"), nullptr};
             char* const environment[] = {nullptr};
             pid_t pid = 0;
             const int failed = ::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environment);
             return failed == 0 ? waitForChildOf(pid) : failed;
         },
         EPERM},
        {"raise a soft limit",
         [] {
             rlimit limit{};
             ::getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = 128;
             return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? 0 : failure();
         },
         EPERM,
         [] {
             rlimit limit{};
             ::getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = 64;
             ::setrlimit(RLIMIT_NOFILE, &limit);
         }},
        {"raise a soft limit with prlimit",
         [] {
             rlimit limit{};
             ::getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = 128;
             return ::prlimit(0, RLIMIT_NOFILE, &limit, nullptr) == 0 ? 0 : failure();
         },
         EPERM,
         [] {
             rlimit limit{};
             ::getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = 64;
             ::setrlimit(RLIMIT_NOFILE, &limit);
         }},
        {"signal its parent", [&] { return ::kill(parent, SIGCONT) == 0 ? 0 : failure(); }, EPERM},
        {"be traced by its parent",
         [] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : failure(); }, EPERM},
        {"read its parent's CPU clock",
         [&] {
             // The id the C library makes for another process's CPU time (clock_getcpuclockid).
             const clockid_t clock = clockid_t((~unsigned(parent) << 3) | 2);
             timespec now{};
             return ::clock_gettime(clock, &now) == 0 ? 0 : failure();
         },
         EPERM},
        {"read its parent's CPU clock's resolution",
         [&] {
             const clockid_t clock = clockid_t((~unsigned(parent) << 3) | 2);
             timespec resolution{};
             return ::clock_getres(clock, &resolution) == 0 ? 0 : failure();
         },
         EPERM},
        {"learn which CPUs its parent may run on",
         [&] {
             cpu_set_t set;
             return ::sched_getaffinity(parent, sizeof set, &set) == 0 ? 0 : failure();
         },
         ENOSYS},
        {"take a priority-inheritance lock",
         [] {
             static std::uint32_t word = 0;
             return ::syscall(SYS_futex, &word, FUTEX_LOCK_PI_PRIVATE, 0, nullptr, nullptr, 0) == 0
                        ? 0
                        : failure();
         },
         EPERM},
        {"map memory it can execute",
         [] {
             void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return page != MAP_FAILED ? 0 : failure();
         },
         EPERM},
    };
    const SocketPair socket;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended before = inChild(row.call, false, socket.ends[1], row.setup);
        EXPECT_FALSE(before.bySignal);
        EXPECT_EQ(before.code, 0) << std::strerror(before.code);
        const Ended inside = inChild(row.call, true, socket.ends[1], row.setup);
        ASSERT_NE(inside.code, kNotConfined);
        if (!inside.bySignal) {
            EXPECT_EQ(inside.code, row.refusal) << std::strerror(inside.code);
        }
    }
}

TEST(Sandbox, WhatTheWorkNeedsStillWorksInside) {
    const SocketPair socket;
    // A memory file handed over before, as a request's are.
    const int file = ::memfd_create("handed", MFD_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, 1 << 16), 0);
    struct Row {
        const char* name;
        Call call;
    };
    const Row rows[] = {
        // With the C library alone (the sanitizers' runtime checks a C++ thread's state with calls the filter
        // refuses: the worker is not instrumented).
        {"start and join a thread",
         [] {
             pthread_t thread;
             const int failed = ::pthread_create(
                 &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
             return failed != 0 ? failed : ::pthread_join(thread, nullptr);
         }},
        {"allocate and free memory",
         [] {
             std::vector<std::uint8_t> bytes(64 << 20, 1);
             return bytes[12345] == 1 ? 0 : -1;
         }},
        {"map, write and unmap a handed file and learn its size",
         [&] {
             void* bytes = ::mmap(nullptr, 1 << 16, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
             if (bytes == MAP_FAILED)
                 return failure();
             static_cast<char*>(bytes)[100] = 'x';
             ::munmap(bytes, 1 << 16);
             return ::lseek(file, 0, SEEK_END) == (1 << 16) ? 0 : failure();
         }},
        {"answer on its socket",
         [&] {
             const char answer = 'a';
             return ::send(socket.ends[1], &answer, 1, MSG_NOSIGNAL) == 1 ? 0 : failure();
         }},
        {"read its own clocks and their resolutions",
         [] {
             for (const clockid_t clock :
                  {CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID,
                   CLOCK_MONOTONIC_RAW, CLOCK_REALTIME_COARSE, CLOCK_MONOTONIC_COARSE, CLOCK_BOOTTIME}) {
                 // The system call itself: the C library answers some clocks without it.
                 timespec value{};
                 if (::syscall(SYS_clock_gettime, clock, &value) != 0 ||
                     ::syscall(SYS_clock_getres, clock, &value) != 0)
                     return failure();
             }
             return 0;
         }},
        {"learn which CPUs it may run on",
         [] {
             cpu_set_t set;
             return ::sched_getaffinity(0, sizeof set, &set) == 0 ? 0 : failure();
         }},
        // As the AV1 decoder sizes its threads: by the calling thread's id, here the main thread's.
        {"learn which CPUs its main thread may run on, by the thread's id",
         [] {
             cpu_set_t set;
             const int error = ::pthread_getaffinity_np(::pthread_self(), sizeof set, &set);
             return error != 0 ? error : CPU_COUNT(&set) > 0 ? 0 : -1;
         }},
        {"wait for a mutex another thread holds",
         [] {
             static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
             ::pthread_mutex_lock(&mutex);
             pthread_t thread;
             const int failed = ::pthread_create(
                 &thread, nullptr,
                 [](void*) -> void* {
                     ::pthread_mutex_lock(&mutex);
                     ::pthread_mutex_unlock(&mutex);
                     return nullptr;
                 },
                 nullptr);
             if (failed != 0)
                 return failed;
             // Long enough, on any machine but a stalled one, for the thread to wait in the kernel.
             const timespec pause{0, 20'000'000};
             ::nanosleep(&pause, nullptr);
             ::pthread_mutex_unlock(&mutex);
             return ::pthread_join(thread, nullptr);
         }},
        {"wait on condition variables on either clock",
         [] {
             static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
             static pthread_cond_t onRealtime = PTHREAD_COND_INITIALIZER;
             static pthread_cond_t onMonotonic;
             static int stage = 0;
             pthread_condattr_t attributes;
             ::pthread_condattr_init(&attributes);
             ::pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
             ::pthread_cond_init(&onMonotonic, &attributes);
             pthread_t thread;
             const int failed = ::pthread_create(
                 &thread, nullptr,
                 [](void*) -> void* {
                     int waited = 0;
                     ::pthread_mutex_lock(&mutex);
                     for (const auto& [condition, clock, until] :
                          {std::tuple{&onRealtime, CLOCK_REALTIME, 1},
                           std::tuple{&onMonotonic, CLOCK_MONOTONIC, 2}}) {
                         timespec deadline{};
                         ::clock_gettime(clock, &deadline);
                         deadline.tv_sec += 600;
                         while (stage < until && waited == 0)
                             waited = ::pthread_cond_timedwait(condition, &mutex, &deadline);
                     }
                     ::pthread_mutex_unlock(&mutex);
                     return reinterpret_cast<void*>(std::intptr_t(waited));
                 },
                 nullptr);
             if (failed != 0)
                 return failed;
             for (pthread_cond_t* condition : {&onRealtime, &onMonotonic}) {
                 const timespec pause{0, 20'000'000};
                 ::nanosleep(&pause, nullptr);
                 ::pthread_mutex_lock(&mutex);
                 ++stage;
                 ::pthread_cond_broadcast(condition);
                 ::pthread_mutex_unlock(&mutex);
             }
             void* waited = nullptr;
             const int joined = ::pthread_join(thread, &waited);
             return joined != 0 ? joined : int(reinterpret_cast<std::intptr_t>(waited));
         }},
        {"read its own limits",
         [] {
             rlimit limit{};
             return ::getrlimit(RLIMIT_AS, &limit) == 0 ? 0 : failure();
         }},
        {"end itself with a signal, as abort() does",
         [] {
             ::raise(SIGKILL);
             return -1;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended inside = inChild(row.call, true, socket.ends[1]);
        ASSERT_NE(inside.code, kNotConfined);
        if (std::string(row.name).starts_with("end itself")) {
            EXPECT_TRUE(inside.bySignal);
        } else {
            EXPECT_FALSE(inside.bySignal);
            EXPECT_EQ(inside.code, 0) << std::strerror(inside.code);
        }
    }
    ::close(file);
}

std::string namespaceOf(pid_t pid, const char* kind) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, error).string();
}

// Where the kernel lets this user make them, the sandbox puts the process in user and network namespaces of
// its own; elsewhere it says why, and its filter holds all the same.
TEST(Sandbox, TheProcessHasUserAndNetworkNamespacesOfItsOwnWhereTheKernelAllowsThem) {
    const auto refusal = testkit::userNamespacesRefusal();
    const SocketPair socket;
    const pid_t child = ::fork();
    if (child == 0) {
        const Confinement confinement = Sandbox::enter(socket.ends[1], {});
        const char held = confinement.holds(Confinement::Namespaces) ? 'n' : 'o';
        // Says what held, then waits for the parent to look before it ends.
        if (::send(socket.ends[1], &held, 1, MSG_NOSIGNAL) != 1)
            ::_exit(1);
        char done = 0;
        ::recv(socket.ends[1], &done, 1, 0);
        ::_exit(confinement.holds(Confinement::Filter) ? 0 : kNotConfined);
    }
    ASSERT_GT(child, 0);
    char held = 0;
    ASSERT_EQ(::recv(socket.ends[0], &held, 1, 0), 1);
    if (refusal) {
        std::cout << "[ skipped ] the sandbox's own namespaces: " << *refusal << std::endl;
        EXPECT_EQ(held, 'o');
    } else {
        EXPECT_EQ(held, 'n');
        for (const char* kind : {"user", "net"}) {
            EXPECT_FALSE(namespaceOf(child, kind).empty()) << kind;
            EXPECT_NE(namespaceOf(child, kind), namespaceOf(::getpid(), kind)) << kind;
        }
    }
    const char done = 'd';
    ::send(socket.ends[0], &done, 1, MSG_NOSIGNAL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
