#include "SvgDrawServer.h"

#include "SvgDrawFiles.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <vector>

namespace gfx::codec::svgdraw {

namespace {

// Set while a request is drawn, for the handlers below (which may only write and end the process).
int s_socket = -1;
volatile std::sig_atomic_t s_drawing = 0;
Answer s_pending{};

void answerOutOfMemory() {
    if (!s_drawing)
        return;
    s_drawing = 0;
    Answer answer = s_pending;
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

// Draws a request whose document and picture are in its own files: the picture straight into the app's
// file, mapped.
Status drawInFiles(const Request& request, int documentFd, int pictureFd, Draw draw) {
    const std::size_t pictureBytes = std::size_t(request.width) * request.height * 4;
    if (svgdraw::fileBytes(documentFd) != request.documentBytes ||
        svgdraw::fileBytes(pictureFd) != pictureBytes)
        return Status::BadRequest;
    // An allocation that fails here answers as any other (see installHandlers).
    std::vector<std::uint8_t> document(request.documentBytes);
    if (!svgdraw::readFile(documentFd, document))
        return Status::BadRequest;
    void* picture = ::mmap(nullptr, pictureBytes, PROT_READ | PROT_WRITE, MAP_SHARED, pictureFd, 0);
    if (picture == MAP_FAILED)
        return errno == ENOMEM ? Status::OutOfMemory : Status::BadRequest;
    s_drawing = 1;
    const Status status =
        draw(document, request, std::span(static_cast<std::uint8_t*>(picture), pictureBytes));
    s_drawing = 0;
    ::munmap(picture, pictureBytes);
    return status;
}

// The exchange area, mapped for as long as the process runs.
class ExchangeArea {
public:
    ExchangeArea() = default;
    ~ExchangeArea() {
        if (m_bytes)
            ::munmap(m_bytes, kAreaBytes);
    }
    ExchangeArea(const ExchangeArea&) = delete;
    ExchangeArea& operator=(const ExchangeArea&) = delete;

    // Maps the area `fd` names in place of any earlier one; false when it is not an area.
    bool map(int fd) {
        if (svgdraw::fileBytes(fd) != kAreaBytes)
            return false;
        void* bytes = ::mmap(nullptr, kAreaBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (bytes == MAP_FAILED)
            return false;
        if (m_bytes)
            ::munmap(m_bytes, kAreaBytes);
        m_bytes = static_cast<std::uint8_t*>(bytes);
        return true;
    }
    bool mapped() const { return m_bytes != nullptr; }
    std::span<const std::uint8_t> document(std::size_t bytes) const { return {m_bytes, bytes}; }
    std::span<std::uint8_t> picture(std::size_t bytes) const { return {m_bytes + kAreaDocumentBytes, bytes}; }

private:
    std::uint8_t* m_bytes{nullptr};
};

Status drawInArea(const Request& request, const ExchangeArea& area, Draw draw) {
    const std::size_t pictureBytes = std::size_t(request.width) * request.height * 4;
    if (!area.mapped() || request.documentBytes > kAreaDocumentBytes || pictureBytes > kAreaPictureBytes)
        return Status::BadRequest;
    const std::span<std::uint8_t> picture = area.picture(pictureBytes);
    std::fill(picture.begin(), picture.end(), std::uint8_t(0));
    s_drawing = 1;
    const Status status = draw(area.document(request.documentBytes), request, picture);
    s_drawing = 0;
    return status;
}

// Draws what `request` asks, with the descriptors it carried; what to answer.
Status drawRequest(const Request& request, std::span<const int> fds, Draw draw, ExchangeArea& area) {
    if (request.magic != kRequestMagic || request.width == 0 || request.height == 0 ||
        request.documentBytes == 0)
        return Status::BadRequest;
    switch (request.place) {
    case Place::Files:
        return fds.size() == 2 ? drawInFiles(request, fds[0], fds[1], draw) : Status::BadRequest;
    case Place::Area:
        if (fds.size() > 1 || (fds.size() == 1 && !area.map(fds[0])))
            return Status::BadRequest;
        return drawInArea(request, area, draw);
    }
    return Status::BadRequest;
}

// How long, after an answer, the process looks for the next request before it sleeps until one comes: a
// menu's icons come one after another, the next a fraction of a millisecond after the answer, and on a
// virtual machine waking a processor that went idle costs about as much as drawing an icon. It yields the
// processor meanwhile to anything else that can run.
constexpr auto kNextRequestWait = std::chrono::microseconds(300);

ssize_t receiveRequest(int socket, msghdr& message) {
    const auto until = std::chrono::steady_clock::now() + kNextRequestWait;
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

} // namespace

int serve(int socket, Draw draw) {
    s_socket = socket;
    installHandlers();
    ExchangeArea area;
    for (;;) {
        Request request{};
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
        iovec part{&request, sizeof request};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = receiveRequest(socket, message);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        int fds[2] = {-1, -1};
        int count = 0;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const std::size_t n = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < n; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                if (count < 2)
                    fds[count++] = fd;
                else
                    ::close(fd);
            }
        }
        s_pending = Answer{kAnswerMagic, Status::Drawn, request.width, request.height};
        Answer answer = s_pending;
        answer.status = got == ssize_t(sizeof request) && !(message.msg_flags & MSG_CTRUNC)
                            ? drawRequest(request, std::span(fds, std::size_t(count)), draw, area)
                            : Status::BadRequest;
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
        if (::send(socket, &answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer))
            return 1;
    }
}

} // namespace gfx::codec::svgdraw
