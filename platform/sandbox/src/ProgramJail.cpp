#include <sandbox/ProgramJail.h>

#include "SyscallFilter.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace sandbox {

namespace {

// A descriptor closed when it goes out of scope.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) : m_fd(fd) {}
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd{-1};
};

// The loader an ELF program names (PT_INTERP); none for a static program or what is no 64-bit ELF file.
std::optional<std::string> interpreterOf(const std::string& program) {
    const OwnedDescriptor file(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
    Elf64_Ehdr header{};
    if (!file || ::pread(file.get(), &header, sizeof header, 0) != ssize_t(sizeof header) ||
        std::char_traits<char>::compare(reinterpret_cast<const char*>(header.e_ident), ELFMAG, SELFMAG) !=
            0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return std::nullopt;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry{};
        if (::pread(file.get(), &entry, sizeof entry, off_t(header.e_phoff + i * sizeof entry)) !=
            ssize_t(sizeof entry))
            return std::nullopt;
        if (entry.p_type != PT_INTERP)
            continue;
        if (entry.p_filesz < 2 || entry.p_filesz > 4096)
            return std::nullopt;
        std::string path(entry.p_filesz, '\0');
        if (::pread(file.get(), path.data(), path.size(), off_t(entry.p_offset)) != ssize_t(path.size()))
            return std::nullopt;
        path.resize(path.find('\0'));
        return path;
    }
    return std::nullopt;
}

// The first Landlock ABI's file-system rights: what the program is refused unless a rule grants it.
constexpr std::uint64_t kHandledAccess =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
    LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;
constexpr std::uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr std::uint64_t kReadFolder = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t kRun = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE;

// The first ABI's attribute only: a kernel that knows more fields takes the shorter structure as it is.
struct RulesetAttribute {
    std::uint64_t handledAccessFs;
};

// A rule granting `access` beneath `path` (a folder's rights are kept to the file rights for a file); a path
// this system does not have (/lib64) needs none.
bool addRule(int ruleset, const std::string& path, std::uint64_t access) {
    const OwnedDescriptor parent(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!parent)
        return errno == ENOENT;
    struct stat status {};
    if (::fstat(parent.get(), &status) != 0)
        return false;
    landlock_path_beneath_attr rule{};
    rule.allowed_access =
        S_ISDIR(status.st_mode) ? access : access & ~std::uint64_t(LANDLOCK_ACCESS_FS_READ_DIR);
    rule.parent_fd = parent.get();
    return ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

// The ruleset the program enters: the system's libraries read, the program and its loader run, the caller's
// paths. None where the kernel has no Landlock, or a rule could not be made.
OwnedDescriptor landlockRuleset(const ProgramJail::Run& run) {
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return {};
    const RulesetAttribute attribute{kHandledAccess};
    OwnedDescriptor ruleset(int(::syscall(SYS_landlock_create_ruleset, &attribute, sizeof attribute, 0)));
    if (!ruleset)
        return {};
    bool ruled = true;
    for (const char* folder : {"/usr", "/lib", "/lib64"})
        ruled = ruled && addRule(ruleset.get(), folder, kReadFolder);
    ruled = ruled && addRule(ruleset.get(), "/etc/ld.so.cache", kRead) &&
            addRule(ruleset.get(), run.program, kRun);
    if (const auto loader = interpreterOf(run.program))
        ruled = ruled && addRule(ruleset.get(), *loader, kRun);
    for (const std::string& path : run.readable)
        ruled = ruled && addRule(ruleset.get(), path, kReadFolder);
    for (const std::string& path : run.writable)
        ruled = ruled && addRule(ruleset.get(), path, LANDLOCK_ACCESS_FS_WRITE_FILE);
    if (!ruled)
        return {};
    return ruleset;
}

// The program's filter (the header's list), as the BPF program the kernel takes; empty when it could not be
// built. `program` is the address of the program's path as the process passes it to execve.
std::vector<sock_filter> programFilter(const char* program) {
    SyscallFilter filter;
    for (const int call : {SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(readv), SCMP_SYS(writev),
                           SCMP_SYS(pread64), SCMP_SYS(pwrite64), SCMP_SYS(lseek), SCMP_SYS(close)})
        filter.allow(call);
    for (const int call :
         {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(fstat),
          SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2)})
        filter.allow(call);
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect), SCMP_SYS(munmap), SCMP_SYS(mremap),
                           SCMP_SYS(madvise), SCMP_SYS(brk)})
        filter.allow(call);
    for (const int call :
         {SCMP_SYS(arch_prctl), SCMP_SYS(set_tid_address), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
          SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getrandom), SCMP_SYS(getrlimit)})
        filter.allow(call);
    filter.allow(SCMP_SYS(prlimit64),
                 {scmp_arg_cmp{0, SCMP_CMP_EQ, 0, 0}, scmp_arg_cmp{2, SCMP_CMP_EQ, 0, 0}});
    filter.allowLocks();
    filter.allowOwnClocks();
    filter.allowSignalHandling();
    filter.allowExit();
    filter.allow(SCMP_SYS(execve), {scmp_arg_cmp{0, SCMP_CMP_EQ, scmp_datum_t(program), 0}});

    const OwnedDescriptor file(::memfd_create("program-filter", MFD_CLOEXEC));
    if (!file || filter.exportTo(file.get()) != 0)
        return {};
    const off_t size = ::lseek(file.get(), 0, SEEK_END);
    if (size <= 0 || size % off_t(sizeof(sock_filter)) != 0 || size > (off_t(1) << 20))
        return {};
    std::vector<sock_filter> instructions(std::size_t(size) / sizeof(sock_filter));
    if (::pread(file.get(), instructions.data(), std::size_t(size), 0) != ssize_t(size))
        return {};
    return instructions;
}

// Everything the process needs after the fork, made before it: it then makes only system calls.
struct Prepared {
    std::vector<char*> arguments;
    char* environment[1]{nullptr};
    sock_fprog filter{};
    int ruleset{-1};
    int null{-1};
    int status{-1};
    rlim_t cpu{0};
    rlim_t addressSpace{0};
    // The wall deadline, which the namespace's parent keeps: it alone can wait until the namespace is empty.
    std::chrono::steady_clock::time_point deadline{};
    // The caller's stop (Run::stop), which the namespace's parent keeps as it keeps the deadline.
    int stop{-1};
};

// Polls `handle` (a pidfd) until its process ends or `deadline` passes; false when the deadline passed first.
// Once `stop` (when there is one) is readable, the deadline is `grace` from then, and `stopped` says so.
// Only system calls and the vDSO's clock: it runs in a child of a process that may have other threads.
bool endsBefore(int handle, std::chrono::steady_clock::time_point deadline, int stop = -1,
                std::chrono::steady_clock::duration grace = {}, bool* stopped = nullptr) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entries[2] = {{handle, POLLIN, 0}, {stop, POLLIN, 0}};
        const int ready = ::poll(entries, stop >= 0 ? 2 : 1, int(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            return true;
        // The stop before the end: a stop stays readable, so a process that ended of it is never seen to
        // end before it, however late this wakes.
        if (ready > 0 && stop >= 0 && entries[1].revents != 0) {
            if (stopped)
                *stopped = true;
            deadline = std::min(deadline, std::chrono::steady_clock::now() + grace);
            stop = -1;
        }
        if (ready > 0 && entries[0].revents != 0)
            return true;
    }
}

bool limit(int resource, rlim_t value) {
    const rlimit both{value, value};
    return ::setrlimit(resource, &both) == 0;
}

// The process that runs the program, after its namespaces: limits, no new privileges, Landlock, the streams,
// the filter, then the program. Does not return.
[[noreturn]] void becomeProgram(const Prepared& prepared, std::uint32_t held) {
    if (!limit(RLIMIT_CPU, prepared.cpu) || !limit(RLIMIT_AS, prepared.addressSpace) ||
        !limit(RLIMIT_CORE, 0) || !limit(RLIMIT_NPROC, 1))
        ::_exit(126);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        ::_exit(126);
    held |= ProgramJail::NoNewPrivileges;
    if (prepared.ruleset >= 0 && ::syscall(SYS_landlock_restrict_self, prepared.ruleset, 0) == 0)
        held |= ProgramJail::Landlock;
    if (::dup2(prepared.null, 0) != 0 || ::dup2(prepared.null, 1) != 1 || ::dup2(prepared.null, 2) != 2)
        ::_exit(126);
    // Every other descriptor closes when the program starts; the status pipe is written first.
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
        ::_exit(126);
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prepared.filter) != 0)
        ::_exit(126);
    held |= ProgramJail::Filter;
    if (::write(prepared.status, &held, sizeof held) != ssize_t(sizeof held))
        ::_exit(126);
    ::execve(prepared.arguments[0], prepared.arguments.data(), const_cast<char**>(prepared.environment));
    ::_exit(127);
}

// Ends as `status` says another process ended: with its exit code, or by its signal.
[[noreturn]] void endAs(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
        ::kill(::getpid(), SIGKILL);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

// The child of the caller: its own session, then namespaces. With a PID namespace it starts the program as
// the namespace's first process and ends as that process ends (the kernel having ended every other process of
// the namespace by then); without one it becomes the program itself.
[[noreturn]] void jailProcess(const Prepared& prepared) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::setsid() < 0)
        ::_exit(126);
    std::uint32_t held = 0;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWPID) == 0)
        held |= ProgramJail::Namespaces | ProgramJail::ProcessNamespace;
    else if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0)
        held |= ProgramJail::Namespaces;
    if (!(held & ProgramJail::ProcessNamespace))
        becomeProgram(prepared, held);
    const pid_t first = ::fork();
    if (first == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        becomeProgram(prepared, held);
    }
    ::close(prepared.status);
    if (first < 0)
        ::_exit(126);
    // The deadline is kept here, not by the caller: killing the first process makes the kernel end every
    // process of the namespace, and waitpid returns only once they have all gone, so that this process ends
    // after the whole run. Were this process killed first, the namespace would still be ending when the
    // caller had reaped it.
    const int handle = int(::syscall(SYS_pidfd_open, first, 0));
    if (handle >= 0 && !endsBefore(handle, prepared.deadline, prepared.stop))
        ::kill(first, SIGKILL);
    int status = 0;
    while (::waitpid(first, &status, 0) < 0) {
        if (errno != EINTR)
            ::_exit(126);
    }
    endAs(status);
}

// Waits until `pid` has ended or `deadline` has passed (or `grace` after `stop` became readable), killing its
// process group then, and kills the group again once it has ended; it is reaped only after that, so that its
// number, still taken, names no other group. Without a pidfd (a kernel before 5.3) it waits with no deadline.
int waitWithDeadline(pid_t pid, std::chrono::steady_clock::time_point deadline, int stop,
                     std::chrono::steady_clock::duration grace, bool& stopped) {
    const OwnedDescriptor handle(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (handle && !endsBefore(handle.get(), deadline, stop, grace, &stopped)) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    siginfo_t ended{};
    while (::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

ProgramJail::Ended ProgramJail::run(const Run& run) {
    Ended ended;
    std::vector<std::string> arguments{run.program};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    Prepared prepared;
    for (std::string& argument : arguments)
        prepared.arguments.push_back(argument.data());
    prepared.arguments.push_back(nullptr);
    auto filter = programFilter(prepared.arguments[0]);
    const OwnedDescriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    int statusPipe[2] = {-1, -1};
    if (filter.empty() || !null || ::pipe2(statusPipe, O_CLOEXEC) != 0)
        return ended;
    OwnedDescriptor statusRead(statusPipe[0]);
    OwnedDescriptor statusWrite(statusPipe[1]);
    const OwnedDescriptor ruleset = landlockRuleset(run);
    prepared.filter = sock_fprog{static_cast<unsigned short>(filter.size()), filter.data()};
    prepared.ruleset = ruleset.get();
    prepared.null = null.get();
    prepared.status = statusWrite.get();
    prepared.cpu = rlim_t(run.cpuSeconds);
    prepared.addressSpace = rlim_t(run.addressSpace);
    // A wall limit beyond any run's (a day) stands for none, and keeps the sum below from overflowing.
    const auto wall = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::clamp(run.wallSeconds, 0.0, 86'400.0)));
    prepared.deadline = std::chrono::steady_clock::now() + wall;
    prepared.stop = run.stop;

    const pid_t child = ::fork();
    if (child < 0)
        return ended;
    if (child == 0)
        jailProcess(prepared);
    ended.started = true;
    statusWrite.reset();
    std::uint32_t held = 0;
    ssize_t got = 0;
    do {
        got = ::read(statusRead.get(), &held, sizeof held);
    } while (got < 0 && errno == EINTR);
    ended.held = got == ssize_t(sizeof held) ? held : 0;
    // With a PID namespace its parent keeps the deadline, and the caller's, a second later, is there only
    // should it fail to; without one the child is the program, and the caller keeps the deadline itself.
    const auto grace = ended.held & ProcessNamespace ? std::chrono::seconds(1) : std::chrono::seconds(0);
    ended.status = waitWithDeadline(child, prepared.deadline + grace, run.stop, grace, ended.stopped);
    return ended;
}

} // namespace sandbox
