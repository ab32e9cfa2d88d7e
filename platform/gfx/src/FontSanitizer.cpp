/*
 * Runs an external sanitizer program over a font in a confined child process and returns the
 * rewritten bytes or a refusal. Input and output pass through two files in a scratch folder that
 * lasts as long as the call. The parent prepares files, descriptors, arguments and ruleset, then
 * forks; the child limits itself, reports through a pipe which protections took hold, and executes
 * the program. The parent reads that report, waits with a deadline and turns the exit status into
 * the result.
 */
#include "FontSanitizer.h"

#include "FontTableAlignment.h"

#include <core/Logger.h>

#include <fcntl.h>
#include <linux/landlock.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace gfx {

namespace {

constexpr char kDefaultProgram[] = "/usr/bin/ots-sanitize";

std::mutex& programMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference, so callers hold programMutex() for as long as they use it.
std::filesystem::path& programPath() {
    static std::filesystem::path path = kDefaultProgram;
    return path;
}

// A descriptor closed when it goes out of scope.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) : m_fd(fd) {}
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    // The source is left with -1, so only one of the two objects closes the descriptor.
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

// A folder of the sanitizer's own in the temporary folder, removed with everything in it.
class ScratchFolder {
public:
    // mkdtemp fills in the X's in place and creates the folder for this user alone. An empty
    // folder() tells the caller that it failed.
    ScratchFolder() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "corvane-font-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()))
            m_folder = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

// Creates the file or empties it; with no bytes it leaves an empty file, which is how the output
// is prepared.
bool writeScratchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

// The file's bytes, unless it holds more than `limit`.
std::optional<std::vector<std::uint8_t>> readScratchFile(const std::filesystem::path& path,
                                                         std::size_t limit) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Checked before allocating, since the size is whatever the sanitizer wrote. An empty file is
    // no failure here and gives an empty vector.
    if (error || size > limit)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return std::nullopt;
    return bytes;
}

// The first Landlock ABI's file-system rights: what the sanitizer is refused unless a rule grants it.
constexpr std::uint64_t kHandledAccess =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
    LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

// The first ABI's attribute only: a kernel that knows more fields takes the shorter structure as it is.
struct RulesetAttribute {
    std::uint64_t handledAccessFs;
};

bool addRule(int ruleset, const char* path, std::uint64_t access) {
    // O_PATH gives a mere reference to the place, enough to name it in a rule. The kernel does not
    // need the descriptor once the rule is added.
    const OwnedDescriptor parent(::open(path, O_PATH | O_CLOEXEC));
    if (!parent)
        return errno == ENOENT; // a folder this system does not have (/lib64) needs no rule
    landlock_path_beneath_attr rule{};
    rule.allowed_access = access;
    rule.parent_fd = parent.get();
    return ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

// The ruleset the sanitizer enters before it runs: the system's libraries, its input and its output. None
// where the kernel has no Landlock.
OwnedDescriptor landlockRuleset(const std::string& input, const std::string& output) {
    // With this flag the call creates nothing and returns the ABI version; it fails where Landlock
    // is missing or switched off.
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return {};
    const RulesetAttribute attribute{kHandledAccess};
    OwnedDescriptor ruleset(int(::syscall(SYS_landlock_create_ruleset, &attribute, sizeof attribute, 0)));
    if (!ruleset)
        return {};
    constexpr std::uint64_t kLibraries =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    // A rule on a folder covers everything beneath it, while the single files get only rights that
    // apply to files, as the kernel rejects others. The input can be read but not written, and the
    // output written but not read. If one rule fails, no ruleset is returned and the child goes
    // without Landlock.
    const bool ruled = addRule(ruleset.get(), "/usr", kLibraries) &&
                       addRule(ruleset.get(), "/lib", kLibraries) &&
                       addRule(ruleset.get(), "/lib64", kLibraries) &&
                       addRule(ruleset.get(), "/etc/ld.so.cache", LANDLOCK_ACCESS_FS_READ_FILE) &&
                       addRule(ruleset.get(), input.c_str(), LANDLOCK_ACCESS_FS_READ_FILE) &&
                       addRule(ruleset.get(), output.c_str(), LANDLOCK_ACCESS_FS_WRITE_FILE);
    if (!ruled)
        return {};
    return ruleset;
}

// Waits for `pid` until `seconds` have passed on the wall, then ends it; its wait status.
int waitWithDeadline(pid_t pid, double seconds) {
    // A pidfd becomes readable when its process ends, so poll can wait for the child and the
    // deadline together.
    const OwnedDescriptor handle(int(::syscall(SYS_pidfd_open, pid, 0)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (handle) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The kill is not the end: waitpid below still collects the child, and its status then
        // shows SIGKILL.
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd entry{handle.get(), POLLIN, 0};
        // Waits at most a second per round, which keeps the value within int; the time left is
        // worked out anew each round. With 2500 ms left the rounds last 1000, 1000 and 500.
        const int ready = ::poll(&entry, 1, int(std::min<long long>(left.count(), 1000)));
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR)
            break;
    }
    int status = 0;
    // Collecting the child keeps it from staying behind as a zombie; a signal that interrupts the
    // wait only repeats it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

std::filesystem::path FontSanitizer::program() {
    const std::lock_guard lock(programMutex());
    return programPath();
}

// A sanitize() call takes its copy of the path once, so a run already past that point keeps the
// old program.
void FontSanitizer::replaceProgramForTesting(const std::filesystem::path& program) {
    const std::lock_guard lock(programMutex());
    programPath() = program;
}

FontSanitizer::Result FontSanitizer::sanitize(std::span<const std::uint8_t> font,
                                              std::optional<std::uint32_t> face) {
    Result result;
    if (font.empty() || font.size() > kMaxFontBytes) {
        result.refusal = "the file is empty or too large";
        return result;
    }
    const ScratchFolder scratch;
    if (scratch.folder().empty()) {
        result.refusal = "no temporary folder";
        return result;
    }
    // Both names are this side's; the output exists before, so that the sanitizer only writes into it.
    const std::string input = (scratch.folder() / "input.font").string();
    const std::string output = (scratch.folder() / "output.font").string();
    const auto aligned = FontTableAlignment::aligned(font);
    // `aligned` owns the bytes that `handed` may view, so it has to stay alive as long as `handed`
    // is used.
    const std::span<const std::uint8_t> handed = aligned ? std::span<const std::uint8_t>(*aligned) : font;
    if (!writeScratchFile(input, handed) || !writeScratchFile(output, {})) {
        result.refusal = "the font could not be written for the sanitizer";
        return result;
    }
    const std::string path = program().string();
    // Opened before the child enters the ruleset, which has no rule for /dev; descriptors already
    // open stay usable afterwards.
    const OwnedDescriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    int statusPipe[2] = {-1, -1};
    // Both ends close on exec, so the program never holds the pipe.
    if (!null || ::pipe2(statusPipe, O_CLOEXEC) != 0) {
        result.refusal = "the sanitizer could not be started";
        return result;
    }
    OwnedDescriptor statusRead(statusPipe[0]);
    OwnedDescriptor statusWrite(statusPipe[1]);
    const OwnedDescriptor ruleset = landlockRuleset(input, output);
    // Everything the child needs is made here: after the fork it makes only system calls.
    const std::string index = face ? std::to_string(*face) : std::string();
    // execve reads up to the first null pointer: without a face the list ends after the output
    // path. The pointers refer to the strings above, which must outlive the fork.
    std::array<char*, 5> arguments{const_cast<char*>(path.c_str()), const_cast<char*>(input.c_str()),
                                   const_cast<char*>(output.c_str()),
                                   face ? const_cast<char*>(index.c_str()) : nullptr, nullptr};
    // The program starts with an empty environment and sees none of this process's variables.
    std::array<char*, 1> environment{nullptr};
    // The limit counts whole seconds, so a fraction is rounded up: 2.5 would become 3.
    const rlim_t cpu = rlim_t(std::ceil(kCpuSeconds));
    // The allowance grows with the bytes actually handed over, which can differ in number from the
    // original font's.
    const rlim_t addressSpace = rlim_t(kBaseAddressSpace + kAddressSpacePerByte * handed.size());

    const pid_t child = ::fork();
    if (child < 0) {
        result.refusal = "the sanitizer could not be started";
        return result;
    }
    // The child leaves only through execve or _exit. Returning would run the destructors on its
    // copies, and `scratch` would delete the folder the parent still uses.
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit cpuLimit{cpu, cpu};
        const rlimit spaceLimit{addressSpace, addressSpace};
        const rlimit noCore{0, 0};
        // Limits survive the exec, and with soft and hard values equal the program cannot raise
        // them without privilege. No core file is wanted either.
        if (::setrlimit(RLIMIT_CPU, &cpuLimit) != 0 || ::setrlimit(RLIMIT_AS, &spaceLimit) != 0 ||
            ::setrlimit(RLIMIT_CORE, &noCore) != 0)
            ::_exit(126);
        std::uint32_t held = 0;
        // Namespaces and Landlock are optional: where the kernel refuses one, its bit stays unset
        // and the run goes on.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0)
            held |= Namespaces;
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
            held |= NoNewPrivileges;
        // An unprivileged process may enter a ruleset only after giving up new privileges, so that
        // step has to come first. It is also the one protection required: without it the child
        // ends with 126.
        if (ruleset && (held & NoNewPrivileges) &&
            ::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0)
            held |= Landlock;
        if (!(held & NoNewPrivileges))
            ::_exit(126);
        ::dup2(null.get(), 0);
        ::dup2(null.get(), 1);
        ::dup2(null.get(), 2);
        // The report has to go out before close_range, which closes everything from descriptor 3
        // up, this pipe included.
        if (::write(statusWrite.get(), &held, sizeof held) != ssize_t(sizeof held))
            ::_exit(126);
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        ::execve(arguments[0], arguments.data(), environment.data());
        ::_exit(127);
    }
    // While the parent held a write end, the read below would never see the end of the pipe if the
    // child died before reporting.
    statusWrite.reset();
    std::uint32_t held = 0;
    ssize_t got = 0;
    do {
        got = ::read(statusRead.get(), &held, sizeof held);
    } while (got < 0 && errno == EINTR);
    const int status = waitWithDeadline(child, kWallSeconds);
    // Anything but a complete report counts as no protection held.
    result.held = got == ssize_t(sizeof held) ? held : 0;

    // The child's own codes 126 and 127 mean that the setup or the exec failed, so they are told
    // apart before any other nonzero code is taken as the program's refusal.
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // SIGKILL comes from the deadline or the hard CPU limit, SIGXCPU from the soft one.
        result.refusal = signal == SIGXCPU || signal == SIGKILL ? "the sanitizer took too long"
                                                                : "the sanitizer ended unexpectedly";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127) {
        result.refusal = "the sanitizer could not be started";
    } else if (WEXITSTATUS(status) != 0) {
        result.refusal = "the sanitizer refused it";
    } else if (auto rewritten = readScratchFile(output, kMaxFontBytes * 2);
               rewritten && !rewritten->empty()) {
        // The rewritten font may be larger than the input limit, up to twice kMaxFontBytes; beyond
        // that it is not read and the last branch refuses it.
        result.font = std::move(*rewritten);
    } else {
        result.refusal = "the sanitizer wrote nothing";
    }
    return result;
}

} // namespace gfx
