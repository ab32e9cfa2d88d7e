#pragma once

// A seccomp filter being built (libseccomp), with the groups of rules that the worker's filter and the
// program jail's share. A call no rule allows fails with EPERM (worker/Sandbox.h says why); a call numbered
// for another architecture (the i386 and x32 entries) ends the process. A rule the library refuses to add is
// remembered, and the filter then refuses to load: a filter missing a rule is never loaded as if it were
// whole.
//
// Argument conditions on an `int` argument look at its lower 32 bits only, as the kernel does: a caller can
// put anything in a register's upper half.

#include <seccomp.h>
#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace sandbox {

class SyscallFilter {
public:
    SyscallFilter();

    void allow(int call, std::initializer_list<scmp_arg_cmp> conditions = {});
    // Refuses `call` with `error` rather than EPERM (when `conditions` hold; conditions of an allowing rule
    // of the same call must not overlap them).
    void refuse(int call, int error, std::initializer_list<scmp_arg_cmp> conditions = {});
    // The `int` argument `index` is `value`.
    static scmp_arg_cmp argumentIs(unsigned index, std::uint32_t value);
    // The `int` argument `index`, its bits in `mask` kept, is `value`.
    static scmp_arg_cmp argumentMasked(unsigned index, std::uint32_t mask, std::uint32_t value);

    // Signal handlers and masks: rt_sigaction, rt_sigprocmask, rt_sigreturn, sigaltstack, restart_syscall.
    void allowSignalHandling();
    // kill, tgkill and tkill to `self` only (its pid as it sees it): abort(), raise(). No signal reaches
    // another process.
    void allowSignalsToItself(pid_t self);
    // clock_gettime, clock_getres and clock_nanosleep on the system's clocks and the process's and thread's
    // own CPU clocks (ids 0 to 7: realtime, monotonic, process and thread CPU time, raw, the coarse ones,
    // boot time); never a negative id, which names another process's or thread's CPU clock or a clock
    // device. gettimeofday and nanosleep.
    void allowOwnClocks();
    // futex for what glibc's mutexes, condition variables, semaphores, once and join use: FUTEX_WAIT,
    // FUTEX_WAKE, FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET, private or shared, on either clock. No
    // priority-inheritance operation (FUTEX_LOCK_PI and the rest), no requeue, no FUTEX_FD.
    void allowLocks();
    // exit and exit_group.
    void allowExit();

    // Loads it on the calling thread, or on every thread of the process (`everyThread`); 0, or a negative
    // errno value.
    int load(bool everyThread);
    // Writes it as a BPF program (an array of struct sock_filter) to `fd`; 0, or a negative errno value.
    int exportTo(int fd) const;

private:
    struct Release {
        void operator()(void* context) const { seccomp_release(context); }
    };
    void note(int result);

    std::unique_ptr<void, Release> m_context;
    int m_failed{0};
};

} // namespace sandbox
