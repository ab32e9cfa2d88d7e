#include "Sandbox.h"

#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <memory>

namespace sandbox::worker {

namespace {

struct ReleaseFilter {
    void operator()(void* context) const { seccomp_release(context); }
};

// Builds the filter the header describes and loads it on every thread; 0, or a negative errno value.
int loadFilter(int socket) {
    const std::unique_ptr<void, ReleaseFilter> context(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!context)
        return -ENOMEM;
    scmp_filter_ctx filter = context.get();
    int failed = 0;
    const auto note = [&](int result) {
        if (result < 0 && failed == 0)
            failed = result;
    };
    note(seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS));
    note(seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1));
    const auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> arguments = {}) {
        note(seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, unsigned(arguments.size()),
                                    arguments.size() ? arguments.begin() : nullptr));
    };
    const auto argument = [](unsigned index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
        return scmp_arg_cmp{index, op, a, b};
    };

    for (const int call :
         {SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(close), SCMP_SYS(lseek)})
        allow(call);
    for (const int call : {SCMP_SYS(recvmsg), SCMP_SYS(recvfrom), SCMP_SYS(sendmsg), SCMP_SYS(sendto)})
        allow(call, {argument(0, SCMP_CMP_EQ, scmp_datum_t(socket))});
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        allow(call, {argument(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    for (const int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(brk)})
        allow(call);
    for (const int call :
         {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_getaffinity),
          SCMP_SYS(sched_yield), SCMP_SYS(getpid), SCMP_SYS(gettid)})
        allow(call);
    constexpr scmp_datum_t kNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                         CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
    allow(SCMP_SYS(clone), {argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD | kNamespaces, CLONE_THREAD)});
    note(seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0));
    for (const int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
                           SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(getrandom)})
        allow(call);
    for (const int call : {SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
                           SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall)})
        allow(call);
    const scmp_datum_t self = scmp_datum_t(::getpid());
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tgkill)})
        allow(call, {argument(0, SCMP_CMP_EQ, self)});
    for (const scmp_datum_t option : {scmp_datum_t(PR_SET_NAME), scmp_datum_t(PR_GET_NAME)})
        allow(SCMP_SYS(prctl), {argument(0, SCMP_CMP_EQ, option)});
    allow(SCMP_SYS(getrlimit));
    allow(SCMP_SYS(prlimit64), {argument(0, SCMP_CMP_EQ, 0), argument(2, SCMP_CMP_EQ, 0)});
    for (const int call : {SCMP_SYS(exit), SCMP_SYS(exit_group)})
        allow(call);
    if (failed)
        return failed;
    return seccomp_load(filter);
}

} // namespace

Confinement Sandbox::enter(int socket, const std::function<void()>& prepare) {
    Confinement confinement;
    confinement.tried = Confinement::Namespaces | Confinement::NoNewPrivileges | Confinement::Filter;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0)
        confinement.held |= Confinement::Namespaces;
    else
        confinement.namespaceError = errno;
    if (prepare)
        prepare();
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
        confinement.held |= Confinement::NoNewPrivileges;
    if (confinement.holds(Confinement::NoNewPrivileges) && loadFilter(socket) == 0)
        confinement.held |= Confinement::Filter;
    return confinement;
}

} // namespace sandbox::worker
