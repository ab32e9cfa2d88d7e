#include "SvgDrawProcess.h"

#include "SvgDrawFiles.h"
#include "SvgDrawProtocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace gfx::codec {

namespace {

// Closes a descriptor when it goes.
class DrawingDescriptor {
public:
    explicit DrawingDescriptor(int fd = -1) : m_fd(fd) {}
    ~DrawingDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DrawingDescriptor(DrawingDescriptor&& other) noexcept : m_fd(other.release()) {}
    DrawingDescriptor(const DrawingDescriptor&) = delete;
    DrawingDescriptor& operator=(const DrawingDescriptor&) = delete;
    DrawingDescriptor& operator=(DrawingDescriptor&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.release();
        }
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// A sealed memory file of `bytes`, holding `contents` when given (then sealed against writing too).
DrawingDescriptor drawingMemoryFile(const char* name, std::size_t bytes,
                                    std::span<const std::uint8_t> contents = {}) {
    DrawingDescriptor file(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (file.get() < 0 || ::ftruncate(file.get(), off_t(bytes)) != 0)
        return DrawingDescriptor();
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t wrote =
            ::pwrite(file.get(), contents.data() + done, contents.size() - done, off_t(done));
        if (wrote <= 0)
            return DrawingDescriptor();
        done += std::size_t(wrote);
    }
    const int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL | (contents.empty() ? 0 : F_SEAL_WRITE);
    if (::fcntl(file.get(), F_ADD_SEALS, seals) != 0)
        return DrawingDescriptor();
    return file;
}

// How long this side looks for the answer before it sleeps until it comes: an icon is drawn in a few tens
// of microseconds, and on a virtual machine waking a processor that went idle costs about as much again.
constexpr auto kAnswerLook = std::chrono::microseconds(100);

// Lowers the soft limit of `resource` for `pid` to `value`, under the hard limit it inherited.
void limitDrawingProcess(pid_t pid, __rlimit_resource resource, rlim_t value) {
    rlimit current{};
    if (::prlimit(pid, resource, nullptr, &current) != 0)
        return;
    rlimit wanted{std::min(value, current.rlim_max), current.rlim_max};
    ::prlimit(pid, resource, &wanted, nullptr);
}

// Sends `request` with `fds` (none, one or two).
bool sendDrawingRequest(int socket, const svgdraw::Request& request, std::span<const int> fds) {
    iovec part{const_cast<svgdraw::Request*>(&request), sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (!fds.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds.data(), fds.size() * sizeof(int));
    }
    return ::sendmsg(socket, &message, MSG_NOSIGNAL) == ssize_t(sizeof request);
}

} // namespace

std::unique_ptr<SvgDrawProcess> SvgDrawProcess::start(const std::filesystem::path& program,
                                                      const std::vector<std::string>& arguments) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    DrawingDescriptor ours(ends[0]);
    DrawingDescriptor theirs(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy; everything else this process holds, whether or not it was
    // opened close-on-exec, stays behind.
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char* environment[] = {nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return nullptr;
    // A crash writes no core file (before any document arrives).
    limitDrawingProcess(pid, RLIMIT_CORE, 0);
    return std::unique_ptr<SvgDrawProcess>(new SvgDrawProcess(pid, ours.release()));
}

SvgDrawProcess::SvgDrawProcess(pid_t pid, int socket) : m_pid(pid), m_socket(socket), m_owner(::getpid()) {
    // Found once: finding it checks it with a call to the kernel.
    clockid_t clock;
    if (::clock_getcpuclockid(m_pid, &clock) == 0)
        m_cpuClock = clock;
    rlimit started{};
    if (::prlimit(m_pid, RLIMIT_CPU, nullptr, &started) == 0)
        m_hardCpu = started.rlim_max;
    if (::prlimit(m_pid, RLIMIT_AS, nullptr, &started) == 0)
        m_hardAddressSpace = started.rlim_max;
}

SvgDrawProcess::~SvgDrawProcess() {
    if (m_area)
        ::munmap(m_area, svgdraw::kAreaBytes);
    if (m_areaFile >= 0)
        ::close(m_areaFile);
    if (m_socket >= 0)
        ::close(m_socket);
    if (!m_ended && ::getpid() == m_owner) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool SvgDrawProcess::usable() const {
    return !m_ended && ::getpid() == m_owner;
}

double SvgDrawProcess::cpuSeconds() const {
    timespec now{};
    if (!m_cpuClock || ::clock_gettime(*m_cpuClock, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Set afresh for each drawing, not only when it changes: the process could have raised its soft limit since.
void SvgDrawProcess::limit(int resource, rlim_t value) {
    const rlim_t hard = resource == RLIMIT_CPU ? m_hardCpu : m_hardAddressSpace;
    const rlimit wanted{std::min(value, hard), hard};
    ::prlimit(m_pid, __rlimit_resource(resource), &wanted, nullptr);
}

std::uint8_t* SvgDrawProcess::exchangeArea() {
    if (m_area)
        return m_area;
    DrawingDescriptor file = drawingMemoryFile("svg-area", svgdraw::kAreaBytes);
    if (file.get() < 0)
        return nullptr;
    void* bytes = ::mmap(nullptr, svgdraw::kAreaBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (bytes == MAP_FAILED)
        return nullptr;
    m_areaFile = file.release();
    m_area = static_cast<std::uint8_t*>(bytes);
    return m_area;
}

SvgDrawProcess::Outcome SvgDrawProcess::endWith(Outcome outcome) {
    if (!m_ended) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_ended = true;
    }
    return outcome;
}

// The process closed its end: it ended by itself. Why, from how it ended.
SvgDrawProcess::Outcome SvgDrawProcess::reapAfterEnd() {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    m_ended = true;
    if (reaped == m_pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return Outcome::TookTooLong;
    return Outcome::EndedUnexpectedly;
}

SvgDrawProcess::Outcome SvgDrawProcess::draw(std::span<const std::uint8_t> document, int width, int height,
                                             double viewportWidth, double viewportHeight,
                                             const Limits& limits, const Take& take) {
    if (!usable() || document.empty() || width <= 0 || height <= 0)
        return Outcome::EndedUnexpectedly;
    const std::size_t pictureBytes = std::size_t(width) * std::size_t(height) * 4;
    // An icon's document and picture go through the exchange area; a larger drawing has files of its own,
    // so that the area, which stays for the process's life, stays small.
    std::uint8_t* const area =
        document.size() <= svgdraw::kAreaDocumentBytes && pictureBytes <= svgdraw::kAreaPictureBytes
            ? exchangeArea()
            : nullptr;
    DrawingDescriptor documentFile;
    DrawingDescriptor pictureFile;
    if (area) {
        std::memcpy(area, document.data(), document.size());
    } else {
        documentFile = drawingMemoryFile("svg-document", document.size(), document);
        pictureFile = drawingMemoryFile("svg-picture", pictureBytes);
        if (documentFile.get() < 0 || pictureFile.get() < 0)
            return Outcome::NeededTooMuchMemory;
    }

    // The process's CPU clock runs on from its earlier drawings and its start.
    const double cpuAtStart = cpuSeconds();
    // The kernel's limit counts whole seconds: it stands a second past the one this side keeps, in case
    // this side is slow to look.
    limit(RLIMIT_CPU, rlim_t(std::ceil(cpuAtStart + limits.cpuSeconds)) + 1);
    limit(RLIMIT_AS, rlim_t(limits.addressSpace));
    svgdraw::Request request;
    request.width = std::uint32_t(width);
    request.height = std::uint32_t(height);
    request.place = area ? svgdraw::Place::Area : svgdraw::Place::Files;
    request.viewportWidth = viewportWidth;
    request.viewportHeight = viewportHeight;
    request.documentBytes = document.size();
    const int files[2] = {documentFile.get(), pictureFile.get()};
    const std::span<const int> handed = !area              ? std::span<const int>(files)
                                        : m_areaHandedOver ? std::span<const int>()
                                                           : std::span<const int>(&m_areaFile, 1);
    if (!sendDrawingRequest(m_socket, request, handed))
        return endWith(Outcome::EndedUnexpectedly);
    m_areaHandedOver = m_areaHandedOver || area;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(limits.wallSeconds);
    const auto lookUntil = Clock::now() + kAnswerLook;
    for (;;) {
        const double cpuLeft = limits.cpuSeconds - (cpuSeconds() - cpuAtStart);
        const double wallLeft = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (cpuLeft <= 0 || wallLeft <= 0)
            return endWith(Outcome::TookTooLong);
        // Looks at the CPU clock again when the rest could be spent, at least every tenth of a second.
        const double wait = std::clamp(std::min(cpuLeft, wallLeft), 0.002, 0.1);
        pollfd watched{m_socket, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&watched, 1, 0)) == 0 && Clock::now() < lookUntil)
            sched_yield();
        if (ready == 0)
            ready = ::poll(&watched, 1, int(std::ceil(wait * 1000)));
        if (ready < 0 && errno != EINTR)
            return endWith(Outcome::EndedUnexpectedly);
        if (ready <= 0)
            continue;
        svgdraw::Answer answer{};
        const ssize_t got = ::recv(m_socket, &answer, sizeof answer, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got == 0)
            return reapAfterEnd();
        if (got != ssize_t(sizeof answer) || answer.magic != svgdraw::kAnswerMagic ||
            answer.width != request.width || answer.height != request.height)
            return endWith(Outcome::EndedUnexpectedly);
        switch (answer.status) {
        case svgdraw::Status::Drawn:
            break;
        case svgdraw::Status::NotDrawn:
            return Outcome::NotDrawn;
        case svgdraw::Status::OutOfMemory:
            return endWith(Outcome::NeededTooMuchMemory);
        default:
            return endWith(Outcome::EndedUnexpectedly);
        }
        // A file's picture must still be the size asked for before its bytes are read (the area's size
        // is sealed).
        if (!area && svgdraw::fileBytes(pictureFile.get()) != pictureBytes)
            return endWith(Outcome::EndedUnexpectedly);
        // A large picture is read, not mapped: a mapping of the shared picture would count against this
        // process beside the copy it keeps, twice the picture at its peak. Read on this thread: a drawing
        // may run in a process forked from a test, which has no row threads.
        const ReadPicture read = [&](std::span<std::uint8_t> pixels) {
            if (pixels.size() != pictureBytes)
                return false;
            if (area) {
                std::memcpy(pixels.data(), area + svgdraw::kAreaDocumentBytes, pictureBytes);
                return true;
            }
            return svgdraw::readFile(pictureFile.get(), pixels);
        };
        try {
            if (!take(read))
                return endWith(Outcome::EndedUnexpectedly);
        } catch (const std::bad_alloc&) {
            return Outcome::NeededTooMuchMemory;
        }
        return Outcome::Drawn;
    }
}

} // namespace gfx::codec
