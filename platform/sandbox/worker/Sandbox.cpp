#include "Sandbox.h"

#include "SyscallFilter.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace sandbox::worker {

namespace {

// Builds the filter the header describes and loads it on every thread; 0, or a negative errno value.
int loadFilter(int socket) {
    SyscallFilter filter;
    const auto onSocket = SyscallFilter::argumentIs(0, std::uint32_t(socket));
    for (const int call :
         {SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(close), SCMP_SYS(lseek)})
        filter.allow(call);
    for (const int call : {SCMP_SYS(recvmsg), SCMP_SYS(recvfrom), SCMP_SYS(sendmsg), SCMP_SYS(sendto)})
        filter.allow(call, {onSocket});
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        filter.allow(call, {scmp_arg_cmp{2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0}});
    for (const int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(brk)})
        filter.allow(call);
    filter.allowLocks();
    for (const int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield), SCMP_SYS(getpid),
                           SCMP_SYS(gettid)})
        filter.allow(call);
    // Its own affinity: pid 0, or the main thread's id, which is the process's (a decoder called on the
    // main thread, where requests are served, asks by the thread's id, and would work on one thread alone
    // were it refused).
    const auto self = scmp_datum_t(::getpid());
    for (const scmp_datum_t pid : {scmp_datum_t(0), self})
        filter.allow(SCMP_SYS(sched_getaffinity), {scmp_arg_cmp{0, SCMP_CMP_EQ, pid, 0}});
    // Every other pid (the comparison is unsigned: a negative one too); the two above are tried first.
    filter.refuse(SCMP_SYS(sched_getaffinity), ENOSYS, {scmp_arg_cmp{0, SCMP_CMP_GT, 0, 0}});
    constexpr scmp_datum_t kNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                         CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
    filter.allow(SCMP_SYS(clone),
                 {scmp_arg_cmp{0, SCMP_CMP_MASKED_EQ, CLONE_THREAD | kNamespaces, CLONE_THREAD}});
    filter.refuse(SCMP_SYS(clone3), ENOSYS);
    filter.allowOwnClocks();
    filter.allow(SCMP_SYS(getrandom));
    filter.allowSignalHandling();
    filter.allowSignalsToItself(::getpid());
    for (const std::uint32_t option : {std::uint32_t(PR_SET_NAME), std::uint32_t(PR_GET_NAME)})
        filter.allow(SCMP_SYS(prctl), {SyscallFilter::argumentIs(0, option)});
    filter.allow(SCMP_SYS(getrlimit));
    filter.allow(SCMP_SYS(prlimit64),
                 {scmp_arg_cmp{0, SCMP_CMP_EQ, 0, 0}, scmp_arg_cmp{2, SCMP_CMP_EQ, 0, 0}});
    filter.allowExit();
    return filter.load(true);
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
