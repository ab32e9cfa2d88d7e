#include <sandbox/Worker.h>

#include <sandbox/SharedInput.h>

#include "FileBytes.h"
#include "MemoryFile.h"
#include "Protocol.h"

#include <core/Logger.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace sandbox {

static_assert(Worker::kAreaInputBytes == protocol::kAreaInputBytes);
static_assert(Worker::kAreaOutputBytes == protocol::kAreaOutputBytes);
static_assert(Worker::kMaxParameterBytes == protocol::kMaxParameterBytes);
static_assert(Worker::kMaxKeptBuffers + 1 == int(protocol::kKeptBuffers));

bool Output::read(std::span<std::uint8_t> bytes) const {
    if (bytes.size() != m_bytes)
        return false;
    if (m_mapped) {
        std::memcpy(bytes.data(), m_mapped, m_bytes);
        return true;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t got = ::pread(m_file, bytes.data() + done, bytes.size() - done, off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

std::shared_ptr<const SharedPages> Output::takePages() const {
    if (m_mapped || m_file < 0 || m_bytes == 0)
        return nullptr;
    // Refused while any writable mapping of the file remains (the worker unmaps its own before it answers).
    if (::fcntl(m_file, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    return SharedPages::map(m_file, m_bytes);
}

namespace {

// How long this side looks for the answer before it sleeps until it comes: an icon is drawn in a few tens
// of microseconds, and on a virtual machine waking a processor that went idle costs about as much again.
constexpr auto kAnswerLook = std::chrono::microseconds(100);

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Sends `packet` with `fds`.
bool sendPacket(int socket, std::span<const std::uint8_t> packet, std::span<const int> fds) {
    iovec part{const_cast<std::uint8_t*>(packet.data()), packet.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(protocol::kMaxDescriptors * sizeof(int))] = {};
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
    return ::sendmsg(socket, &message, MSG_NOSIGNAL) == ssize_t(packet.size());
}

void waitFor(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// Says once in the log when the workers' sandbox lacks a step the kernel refused.
void noteConfinement(const Confinement& confinement) {
    static std::atomic<bool> told{false};
    if (confinement.failed(Confinement::Namespaces) && !told.exchange(true))
        core::Logger::info("the workers run without user and network namespaces of their own, which the "
                           "kernel does not let this user make (" +
                           std::string(std::strerror(confinement.namespaceError)) +
                           "); their system-call filter still holds");
}

} // namespace

std::unique_ptr<Worker> Worker::start(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments, const Ceilings& ceilings) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    Descriptor ours(ends[0]);
    Descriptor theirs(ends[1]);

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
    std::unique_ptr<Worker> worker(new Worker(pid, ours.release()));
    // The hard limits are in place before any request is sent (the worker reads nothing from outside
    // before its first request): a crash writes no core file, and no soft limit may rise past a ceiling, or
    // past a lower hard limit this process passed on (a hard limit is never raised).
    const auto lower = [pid](int resource, std::uint64_t ceiling) -> std::optional<rlim_t> {
        rlimit inherited{};
        if (::prlimit(pid, __rlimit_resource(resource), nullptr, &inherited) != 0)
            return std::nullopt;
        const rlim_t hard = std::min<rlim_t>(inherited.rlim_max, ceiling);
        const rlimit wanted{hard, hard};
        if (::prlimit(pid, __rlimit_resource(resource), &wanted, nullptr) != 0)
            return std::nullopt;
        return hard;
    };
    const auto noCore = lower(RLIMIT_CORE, 0);
    const auto cpu = lower(RLIMIT_CPU, std::max<std::uint64_t>(1, std::uint64_t(ceilings.cpuSeconds)));
    const auto addressSpace = lower(RLIMIT_AS, ceilings.addressSpace);
    if (!noCore || !cpu || !addressSpace)
        return nullptr;
    worker->m_hardCpu = *cpu;
    worker->m_hardAddressSpace = *addressSpace;
    return worker;
}

Worker::Worker(pid_t pid, int socket) : m_pid(pid), m_socket(socket), m_owner(::getpid()) {
    // Found once: finding it checks it with a call to the kernel.
    clockid_t clock;
    if (::clock_getcpuclockid(m_pid, &clock) == 0)
        m_cpuClock = clock;
}

Worker::~Worker() {
    m_kept = {};
    ::close(m_socket);
    if (!m_ended && ::getpid() == m_owner) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitFor(m_pid, &status);
    }
}

bool Worker::usable() const {
    return !m_ended && ::getpid() == m_owner;
}

bool Worker::hasRoomFor(const Limits& limits) const {
    // A request's soft limit stands a second past its whole seconds (see call).
    return usable() && cpuSeconds() + limits.cpuSeconds + 2 <= double(m_hardCpu);
}

double Worker::cpuSeconds() const {
    timespec now{};
    if (!m_cpuClock || ::clock_gettime(*m_cpuClock, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Set afresh for each request, not only when it changes: a worker not yet confined could have raised its
// soft limit since.
void Worker::limit(int resource, std::uint64_t value) {
    const rlim_t hard = resource == RLIMIT_CPU ? m_hardCpu : m_hardAddressSpace;
    const rlimit wanted{std::min<rlim_t>(value, hard), hard};
    ::prlimit(m_pid, __rlimit_resource(resource), &wanted, nullptr);
}

std::optional<int> Worker::keepBuffer(std::size_t bytes, std::optional<int> at) {
    if (bytes == 0)
        return std::nullopt;
    if (at) {
        if (*at < 1 || *at > kMaxKeptBuffers)
            return std::nullopt;
        auto file = MemoryFile::make("worker-kept", bytes);
        if (!file || !file->map())
            return std::nullopt;
        m_kept[std::size_t(*at)] = std::move(file);
        m_handed[std::size_t(*at)] = false;
        return at;
    }
    for (int index = 1; index <= kMaxKeptBuffers; ++index) {
        if (m_kept[std::size_t(index)])
            continue;
        auto file = MemoryFile::make("worker-kept", bytes);
        if (!file || !file->map())
            return std::nullopt;
        m_kept[std::size_t(index)] = std::move(file);
        return index;
    }
    return std::nullopt;
}

std::span<std::uint8_t> Worker::keptBuffer(int index) const {
    if (index < 1 || index > kMaxKeptBuffers || !m_kept[std::size_t(index)])
        return {};
    const MemoryFile& file = *m_kept[std::size_t(index)];
    return {file.mapped(), file.size()};
}

Worker::Reply Worker::endWith(Outcome outcome) {
    if (!m_ended) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitFor(m_pid, &status);
        m_ended = true;
    }
    return {outcome, {}};
}

// The worker closed its end: it ended by itself. Why, from how it ended.
Worker::Reply Worker::reapAfterEnd() {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    m_ended = true;
    if (reaped == m_pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return {Outcome::TookTooLong, {}};
    return {Outcome::EndedUnexpectedly, {}};
}

bool Worker::takeHello(std::span<const std::uint8_t> packet) {
    protocol::Hello hello;
    if (packet.size() != sizeof hello)
        return false;
    std::memcpy(&hello, packet.data(), sizeof hello);
    if (hello.magic != protocol::kHelloMagic || hello.version != protocol::kVersion)
        return false;
    m_confinement = Confinement{hello.tried, hello.held, hello.namespaceError};
    noteConfinement(*m_confinement);
    // A worker that tried its sandbox and could not enter it is not used: it must do nothing unconfined.
    if (m_confinement->failed(Confinement::NoNewPrivileges) || m_confinement->failed(Confinement::Filter)) {
        core::Logger::error("a worker could not enter its sandbox; it is ended and does nothing");
        return false;
    }
    return true;
}

// Where a request's input and output travel, and the descriptors its packet carries.
struct Worker::Placement {
    protocol::Request header;
    std::unique_ptr<MemoryFile> inputFile;
    std::unique_ptr<MemoryFile> outputFile;
    // Where the output lies mapped here, when it is in the exchange area or a kept buffer.
    const std::uint8_t* outputMapped{nullptr};
    std::vector<int> fds;
};

std::optional<Outcome> Worker::place(const Request& request, Placement& placement) {
    protocol::Request& header = placement.header;
    const std::size_t room = request.outputBytes;
    const bool inputFits = request.input.size() <= kAreaInputBytes;
    const bool outputFits = room <= kAreaOutputBytes;
    if (request.outputBuffer) {
        const int index = *request.outputBuffer;
        if (index < 1 || index > kMaxKeptBuffers || !m_kept[std::size_t(index)] ||
            room > m_kept[std::size_t(index)]->size())
            return Outcome::EndedUnexpectedly;
        placement.outputMapped = m_kept[std::size_t(index)]->mapped();
        header.output = {protocol::Place::Kept, std::uint32_t(index), 0, room};
    }
    // An input and an output that both fit go through the exchange area (made on first use; a request
    // whose area cannot be made goes through files).
    // A shared input travels in its own file, so the area may still carry the output.
    const bool shared = request.sharedInput != nullptr;
    const bool inputInArea = !shared && !request.input.empty();
    const bool areaWanted = (shared || inputFits) && (request.outputBuffer || room == 0 || outputFits) &&
                            (inputInArea || (!request.outputBuffer && room > 0));
    MemoryFile* area = nullptr;
    if (areaWanted) {
        auto& made = m_kept[protocol::kAreaBuffer];
        if (!made) {
            made = MemoryFile::make("worker-area", protocol::kAreaBytes);
            if (made && !made->map())
                made.reset();
        }
        area = made.get();
    }
    if (shared) {
        header.input = {protocol::Place::File, 0, 0, request.sharedInput->size()};
    } else if (!request.input.empty()) {
        if (area) {
            std::memcpy(area->mapped(), request.input.data(), request.input.size());
            header.input = {protocol::Place::Kept, protocol::kAreaBuffer, 0, request.input.size()};
        } else {
            placement.inputFile = MemoryFile::make("worker-input", request.input.size(), request.input);
            if (!placement.inputFile)
                return Outcome::NeededTooMuchMemory;
            header.input = {protocol::Place::File, 0, 0, request.input.size()};
        }
    }
    if (!request.outputBuffer && room > 0) {
        if (area) {
            placement.outputMapped = area->mapped() + protocol::kAreaInputBytes;
            header.output = {protocol::Place::Kept, protocol::kAreaBuffer, protocol::kAreaInputBytes, room};
        } else {
            placement.outputFile =
                MemoryFile::make("worker-output", room, {}, MemoryFile::Seals::OpenToWriteSeal);
            if (!placement.outputFile)
                return Outcome::NeededTooMuchMemory;
            header.output = {protocol::Place::File, 0, 0, room};
        }
    }
    // The descriptors: the kept buffers handed over now in the order of their numbers, then the files.
    for (const auto& extent : {header.input, header.output}) {
        if (extent.place == protocol::Place::Kept && !m_handed[extent.kept])
            header.handedKept |= 1u << extent.kept;
    }
    for (std::uint32_t index = 0; index < protocol::kKeptBuffers; ++index) {
        if (header.handedKept & (1u << index))
            placement.fds.push_back(m_kept[index]->fd());
    }
    if (shared)
        placement.fds.push_back(request.sharedInput->fd());
    else if (placement.inputFile)
        placement.fds.push_back(placement.inputFile->fd());
    if (placement.outputFile)
        placement.fds.push_back(placement.outputFile->fd());
    return std::nullopt;
}

Worker::Reply Worker::call(const Request& request, const Take& take) {
    if (!usable() || request.parameters.size() > kMaxParameterBytes)
        return {Outcome::EndedUnexpectedly, {}};
    const std::size_t room = request.outputBytes;
    Placement placement;
    protocol::Request& header = placement.header;
    header.kind = std::uint32_t(request.kind);
    header.serial = ++m_serial;
    header.parameterBytes = std::uint32_t(request.parameters.size());
    if (const auto failed = place(request, placement))
        return {*failed, {}};

    std::vector<std::uint8_t> packet(sizeof header + request.parameters.size());
    std::memcpy(packet.data(), &header, sizeof header);
    if (!request.parameters.empty())
        std::memcpy(packet.data() + sizeof header, request.parameters.data(), request.parameters.size());

    // The worker's CPU clock runs on from its earlier requests and its start.
    const double cpuAtStart = cpuSeconds();
    // The kernel's limit counts whole seconds: it stands a second past the one this side keeps, in case
    // this side is slow to look.
    limit(RLIMIT_CPU, std::uint64_t(std::ceil(cpuAtStart + request.limits.cpuSeconds)) + 1);
    limit(RLIMIT_AS, request.limits.addressSpace);
    if (!sendPacket(m_socket, packet, placement.fds))
        return endWith(Outcome::EndedUnexpectedly);
    for (std::uint32_t index = 0; index < protocol::kKeptBuffers; ++index) {
        if (header.handedKept & (1u << index))
            m_handed[index] = true;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(request.limits.wallSeconds);
    const auto lookUntil = Clock::now() + (request.answerSoon ? kAnswerLook : Clock::duration::zero());
    // One byte more than the longest answer, so that a longer packet shows.
    std::uint8_t received[sizeof(protocol::Answer) + protocol::kMaxParameterBytes + 1];
    static_assert(sizeof received > sizeof(protocol::Hello));
    for (;;) {
        const double cpuLeft = request.limits.cpuSeconds - (cpuSeconds() - cpuAtStart);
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
        const ssize_t got = ::recv(m_socket, received, sizeof received, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got == 0)
            return reapAfterEnd();
        if (got < 0)
            return endWith(Outcome::EndedUnexpectedly);
        const std::span<const std::uint8_t> packetIn(received, std::size_t(got));
        // The worker's first word is its hello.
        if (!m_confinement) {
            if (!takeHello(packetIn))
                return endWith(Outcome::EndedUnexpectedly);
            continue;
        }
        protocol::Answer answer;
        if (packetIn.size() < sizeof answer)
            return endWith(Outcome::EndedUnexpectedly);
        std::memcpy(&answer, packetIn.data(), sizeof answer);
        if (answer.magic != protocol::kAnswerMagic || answer.serial != header.serial ||
            answer.parameterBytes != packetIn.size() - sizeof answer ||
            answer.parameterBytes > protocol::kMaxParameterBytes)
            return endWith(Outcome::EndedUnexpectedly);
        Reply reply{Outcome::Done,
                    std::vector<std::uint8_t>(packetIn.begin() + sizeof answer, packetIn.end())};
        switch (answer.status) {
        case protocol::Status::Done:
            break;
        case protocol::Status::NotDone:
            reply.outcome = Outcome::NotDone;
            return reply;
        case protocol::Status::OutOfMemory:
            return endWith(Outcome::NeededTooMuchMemory);
        default:
            return endWith(Outcome::EndedUnexpectedly);
        }
        if (answer.outputBytes > room || (request.exactOutput && answer.outputBytes != room))
            return endWith(Outcome::EndedUnexpectedly);
        // A file's output must still be the size asked for before its bytes are read (a kept buffer's size
        // is sealed).
        if (placement.outputFile && fileBytes(placement.outputFile->fd()) != room)
            return endWith(Outcome::EndedUnexpectedly);
        if (!take)
            return reply;
        // A large output is read (Output::read) or its pages taken whole (Output::takePages), not mapped for
        // a copy: a mapping beside the copy would count against this process, twice the output at its peak.
        // Read on this thread: a request may be made in a process forked from a test, which has no other
        // threads.
        const Output output(placement.outputMapped, placement.outputFile ? placement.outputFile->fd() : -1,
                            std::size_t(answer.outputBytes));
        try {
            if (!take(output))
                return endWith(Outcome::EndedUnexpectedly);
        } catch (const std::bad_alloc&) {
            return {Outcome::NeededTooMuchMemory, {}};
        }
        return reply;
    }
}

} // namespace sandbox
