/*
 * Builds a libseccomp filter rule by rule, then loads it into the kernel or writes it out as BPF.
 * The constructor sets what happens to unlisted calls, and the groups add their exceptions through
 * allow(). Results of building pass through note(), which keeps the first error; load() and
 * exportTo() return it before they use the context, so callers can add rules unchecked, but must
 * add them first.
 */
#include "SyscallFilter.h"

#include <linux/futex.h>
#include <time.h>

#include <cerrno>

namespace sandbox {

SyscallFilter::SyscallFilter() : m_context(seccomp_init(SCMP_ACT_ERRNO(EPERM))) {
    if (!m_context) {
        // Also keeps load() and exportTo() from using the null context.
        m_failed = -ENOMEM;
        return;
    }
    note(seccomp_attr_set(m_context.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS));
}

void SyscallFilter::note(int result) {
    if (result < 0 && m_failed == 0)
        m_failed = result;
}

void SyscallFilter::allow(int call, std::initializer_list<scmp_arg_cmp> conditions) {
    if (!m_context)
        return;
    // Conditions within one rule must all hold; several rules for the same call are alternatives.
    note(seccomp_rule_add_array(m_context.get(), SCMP_ACT_ALLOW, call, unsigned(conditions.size()),
                                conditions.size() ? conditions.begin() : nullptr));
}

void SyscallFilter::refuse(int call, int error, std::initializer_list<scmp_arg_cmp> conditions) {
    if (!m_context)
        return;
    note(seccomp_rule_add_array(m_context.get(), SCMP_ACT_ERRNO(std::uint32_t(error)), call,
                                unsigned(conditions.size()),
                                conditions.size() ? conditions.begin() : nullptr));
}

scmp_arg_cmp SyscallFilter::argumentIs(unsigned index, std::uint32_t value) {
    return argumentMasked(index, 0xffffffffu, value);
}

scmp_arg_cmp SyscallFilter::argumentMasked(unsigned index, std::uint32_t mask, std::uint32_t value) {
    // The masked argument is compared with this value, so a bit outside the mask could never
    // match.
    return scmp_arg_cmp{index, SCMP_CMP_MASKED_EQ, scmp_datum_t(mask), scmp_datum_t(value & mask)};
}

void SyscallFilter::allowSignalHandling() {
    for (const int call : {SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
                           SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall)})
        allow(call);
}

void SyscallFilter::allowSignalsToItself(pid_t self) {
    // tkill's first argument is a thread id, so it reaches only the thread numbered `self`, the
    // main one.
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(tkill)})
        allow(call, {argumentIs(0, std::uint32_t(self))});
}

void SyscallFilter::allowOwnClocks() {
    // Ids 0 to 7 are the clocks of <time.h> up to CLOCK_BOOTTIME; the alarm clocks and TAI are not used.
    static_assert(CLOCK_REALTIME == 0 && CLOCK_BOOTTIME == 7);
    // The mask clears the low three bits: 7 gives 0 and passes, 8 stays 8, and -1 gives
    // 0xfffffff8.
    for (const int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep)})
        allow(call, {argumentMasked(0, ~std::uint32_t(7), 0)});
    allow(SCMP_SYS(gettimeofday));
    allow(SCMP_SYS(nanosleep));
}

void SyscallFilter::allowLocks() {
    // The operation without its two flags: the kernel reads no other bit as a flag, so any other bit makes
    // an operation this does not list.
    constexpr std::uint32_t kOperation = ~std::uint32_t(FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME);
    // FUTEX_WAIT_BITSET (9) with both flags (128 and 256) is 393, which masks back to 9.
    for (const std::uint32_t operation : {FUTEX_WAIT, FUTEX_WAKE, FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET})
        allow(SCMP_SYS(futex), {argumentMasked(1, kOperation, operation)});
}

void SyscallFilter::allowExit() {
    allow(SCMP_SYS(exit));
    allow(SCMP_SYS(exit_group));
}

int SyscallFilter::load(bool everyThread) {
    if (m_failed)
        return m_failed;
    if (everyThread) {
        if (const int failed = seccomp_attr_set(m_context.get(), SCMP_FLTATR_CTL_TSYNC, 1); failed < 0)
            return failed;
    }
    return seccomp_load(m_context.get());
}

int SyscallFilter::exportTo(int fd) const {
    if (m_failed)
        return m_failed;
    return seccomp_export_bpf(m_context.get(), fd);
}

} // namespace sandbox
