#pragma once

// How the worker enters its sandbox, for the rest of its life, before it reads its first request:
//
// 1. New user and network namespaces, while the process is still one thread (the kernel makes a user
//    namespace for no other): no network at all, not even a loopback, and no capability over anything
//    outside. Where the kernel does not let an unprivileged process make them (a setting, a container that
//    forbids it), the worker goes on without them and says why in its hello (the app logs it once); the
//    filter alone still holds.
// 2. `prepare`: what its kinds load before they can work (KindHandler::warmUp): libraries, their data and
//    configuration, the faces a kind draws text in. Nothing is read from a path after this step.
// 3. PR_SET_NO_NEW_PRIVS: no program it could start gains privileges (and the filter needs it).
// 4. The seccomp filter (libseccomp), on every thread (a library may have started some), which allows only
//    what the work needs:
//    - read, write, writev, close, lseek on the descriptors it holds: its socket, /dev/null as its standard
//      streams, the memory files the app handed it (lseek is how it learns a file's size: the stat calls
//      take a path, and are refused);
//    - recvmsg, recvfrom, sendmsg, sendto on its socket only: requests and their descriptors in, answers out;
//    - mmap and mprotect without PROT_EXEC, munmap, mremap, madvise, brk: mapping what it was handed and
//      its own memory (no new code: nothing it does needs pages it can execute beyond its libraries');
//    - futex for glibc's locks, condition variables, semaphores, once and join only (FUTEX_WAIT, FUTEX_WAKE,
//      FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET; no priority-inheritance operation, no requeue), set_robust_list,
//      rseq, sched_yield, getpid, gettid, sched_getaffinity of pid 0 or its own pid only (the libraries
//      size their thread pools by it, the AV1 decoder by the calling thread's id, which on the main thread,
//      where requests are served, is the process's; another pid would tell which processes exist; any other
//      fails with ENOSYS, which
//      pthread_getattr_np takes for a kernel without the call and so still describes a thread: the
//      sanitizers' runtime and Rust's standard library ask it at a thread's start): locks and threads, and
//      clone for a thread only (CLONE_THREAD and no namespace flag), for a kind's library that works on
//      threads of its own;
//    - clock_gettime, clock_getres and clock_nanosleep on the system's clocks and the process's and thread's
//      own CPU clocks only (ids 0 to 7; a negative id names another process's or thread's CPU clock),
//      gettimeofday, nanosleep: clocks and waits;
//    - getrandom: the libraries seed their hash tables;
//    - rt_sigaction, rt_sigprocmask, rt_sigreturn, sigaltstack, restart_syscall, and kill, tgkill and tkill
//      to itself: its out-of-memory handlers, abort(), the libraries' threads' stack guards;
//    - prctl to name a thread and read its name (the libraries' thread pools name theirs);
//    - getrlimit, and prlimit64 that reads its own limits without setting one;
//    - exit, exit_group.
//    Everything else fails with EPERM (why not end the process: below), among it what a worker taken over
//    would want: opening any file (open, openat, openat2, creat, and every other call that names a path:
//    stat, access, readlink, mkdir, unlink, rename ...), sockets (socket, socketpair, connect, bind),
//    starting programs (execve, execveat) or processes (fork, vfork, clone without CLONE_THREAD), ptrace, a
//    signal to any other process, another process's CPU clock or affinity, a priority-inheritance lock,
//    raising a limit (setrlimit, prlimit64 with a new limit: the app lowers the soft limits under the hard
//    ones for each request), namespaces (unshare, setns), mounts, memfd_create, ioctl, BPF. clone3 fails
//    with ENOSYS, so that the C library starts its threads with clone, whose flags the filter can read. A
//    call numbered for another architecture ends the process.
//
// A refused call fails with EPERM rather than ending the process with SIGSYS. The libraries make some of the
// refused calls on their ordinary paths and go on without them: the C library's processor count opens
// /sys/devices/system/cpu/online, then falls back to sched_getaffinity(0); a decoder on another thread than
// the main one asks its own thread's affinity (pthread_getaffinity_np, which names the thread by its id) and
// works on that one thread; the C
// library tries clone3 before clone. Ending the process there would refuse ordinary files, while EPERM
// refuses the call just as firmly: a worker taken over gains nothing from an answer it cannot use, and the
// app ends a worker that fails in any way and starts the next one clean. Only a call numbered for another
// architecture ends the process, as no ordinary path makes one.
//
// Landlock is not used: with every call that names a path refused, a rule set allowing no path would add
// nothing, and no kind reads a file after step 2.

#include <sandbox/Confinement.h>

#include <functional>

namespace sandbox::worker {

class Sandbox {
public:
    Sandbox() = delete;

    // Enters the sandbox in the steps above, `socket` being the worker's socket; what held. A worker whose
    // no-new-privileges or filter did not hold must not serve: its hello says so, and the app ends it.
    static Confinement enter(int socket, const std::function<void()>& prepare);
};

} // namespace sandbox::worker
