#include "Serve.h"

#include "RequestReader.h"

#include <sys/socket.h>
#include <unistd.h>

#include <sched.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <new>

namespace sandbox::worker {

namespace {

// Set while a request is handled, for the handlers below (which may only write and end the process).
int s_socket = -1;
volatile std::sig_atomic_t s_working = 0;
protocol::Answer s_pending{};

void answerOutOfMemory() {
    if (!s_working)
        return;
    s_working = 0;
    protocol::Answer answer = s_pending;
    answer.status = Status::OutOfMemory;
    (void)::send(s_socket, &answer, sizeof answer, MSG_NOSIGNAL);
}

[[noreturn]] void newFailed() {
    answerOutOfMemory();
    ::_exit(3);
}

// A library that cannot allocate usually aborts (or writes through the null it got); errno still says
// why at that moment.
void fatalSignal(int signal) {
    if (errno == ENOMEM)
        answerOutOfMemory();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installHandlers() {
    std::set_new_handler(newFailed);
    struct sigaction action {};
    action.sa_handler = fatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS})
        sigaction(signal, &action, nullptr);
}

// How long, after an answer, the worker looks for the next request before it sleeps until one comes: a
// menu's icons come one after another, the next a fraction of a millisecond after the answer, and on a
// virtual machine waking a processor that went idle costs about as much as drawing an icon. It yields the
// processor meanwhile to anything else that can run. Not after a kind whose next request comes much later
// (KindHandler::nextRequestSoon).
constexpr auto kNextRequestWait = std::chrono::microseconds(300);

ssize_t receiveRequest(int socket, msghdr& message, bool look) {
    const auto until =
        std::chrono::steady_clock::now() + (look ? kNextRequestWait : std::chrono::microseconds(0));
    for (;;) {
        const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return got;
        if (std::chrono::steady_clock::now() >= until)
            break;
        sched_yield();
    }
    return ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
}

KindHandler* handlerOf(std::span<KindHandler* const> handlers, Kind kind) {
    for (KindHandler* handler : handlers) {
        if (handler->kind() == kind)
            return handler;
    }
    return nullptr;
}

} // namespace

bool sendHello(int socket, const Confinement& confinement) {
    protocol::Hello hello;
    hello.tried = confinement.tried;
    hello.held = confinement.held;
    hello.namespaceError = confinement.namespaceError;
    return ::send(socket, &hello, sizeof hello, MSG_NOSIGNAL) == ssize_t(sizeof hello);
}

int serve(int socket, std::span<KindHandler* const> handlers, const Confinement& confinement) {
    s_socket = socket;
    installHandlers();
    if (!sendHello(socket, confinement))
        return 1;
    RequestReader reader;
    // One byte more than the longest request, so that a longer packet shows as truncated.
    alignas(protocol::Request)
        std::uint8_t packet[sizeof(protocol::Request) + protocol::kMaxParameterBytes + 1];
    alignas(protocol::Answer)
        std::uint8_t answerPacket[sizeof(protocol::Answer) + protocol::kMaxParameterBytes];
    // Whether the last request's kind expects the next one soon.
    bool lookForNext = true;
    for (;;) {
        alignas(cmsghdr) char control[CMSG_SPACE(protocol::kMaxDescriptors * sizeof(int))];
        iovec part{packet, sizeof packet};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = receiveRequest(socket, message, lookForNext);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        int fds[protocol::kMaxDescriptors];
        std::size_t count = 0;
        bool truncated = (message.msg_flags & (MSG_CTRUNC | MSG_TRUNC)) != 0;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const std::size_t n = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < n; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                if (count < protocol::kMaxDescriptors) {
                    fds[count++] = fd;
                } else {
                    ::close(fd);
                    truncated = true;
                }
            }
        }
        const RequestReader::Read read = reader.read(std::span<const std::uint8_t>(packet, std::size_t(got)),
                                                     truncated, std::span<const int>(fds, count));
        protocol::Answer answer{protocol::kAnswerMagic, read.status, read.serial, 0, 0};
        Reply reply;
        if (read.status == Status::Done) {
            KindHandler* handler = handlerOf(handlers, read.work.kind);
            lookForNext = !handler || handler->nextRequestSoon();
            if (handler) {
                s_pending = answer;
                s_working = 1;
                answer.status = handler->handle(read.work, reply);
                s_working = 0;
                answer.outputBytes = reply.outputBytes;
                answer.parameterBytes = std::uint32_t(reply.parameterBytes);
            } else {
                answer.status = Status::BadRequest;
            }
        }
        reader.finish();
        for (std::size_t i = 0; i < count; ++i)
            ::close(fds[i]);
        std::memcpy(answerPacket, &answer, sizeof answer);
        std::memcpy(answerPacket + sizeof answer, reply.parameters.data(), answer.parameterBytes);
        const std::size_t bytes = sizeof answer + answer.parameterBytes;
        if (::send(socket, answerPacket, bytes, MSG_NOSIGNAL) != ssize_t(bytes))
            return 1;
    }
}

} // namespace sandbox::worker
