#include "SvgDrawServer.h"

#include "SvgDrawFiles.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Documents and pictures up to these sizes are read and drawn in buffers kept from one request to the next,
// and the picture is written into the app's file when drawn. Memory that is mapped afresh for each drawing
// costs a fault on each first touch and a flush of the address translations when it is unmapped; for an
// icon, that is several times the drawing. A larger picture is drawn straight into the app's file, mapped.
constexpr std::size_t kKeptDocumentBytes = std::size_t(1) << 20;
constexpr std::size_t kKeptPictureBytes = std::size_t(4) << 20;

// What the next request may reuse; never more than the sizes above.
struct Kept {
    std::vector<std::uint8_t> document;
    std::vector<std::uint8_t> picture;
};

// Draws a picture small enough to keep its buffer: cleared first, as the app's file is.
Status drawKept(std::span<const std::uint8_t> document, const Request& request, int pictureFd,
                std::size_t pictureBytes, Draw draw, std::vector<std::uint8_t>& picture) {
    picture.assign(pictureBytes, 0);
    s_drawing = 1;
    const Status status = draw(document, request, picture);
    s_drawing = 0;
    if (status == Status::Drawn && !svgdraw::writeFile(pictureFd, picture))
        return Status::BadRequest;
    return status;
}

// Draws a large picture straight into the app's file.
Status drawMapped(std::span<const std::uint8_t> document, const Request& request, int pictureFd,
                  std::size_t pictureBytes, Draw draw) {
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

// Reads the request's document, draws it and hands the picture back in the request's second file; what to
// answer.
Status drawRequest(const Request& request, int documentFd, int pictureFd, Draw draw, Kept& kept) {
    const std::size_t pictureBytes = std::size_t(request.width) * request.height * 4;
    if (request.magic != kRequestMagic || request.width == 0 || request.height == 0 ||
        request.documentBytes == 0 || svgdraw::fileBytes(documentFd) != request.documentBytes ||
        svgdraw::fileBytes(pictureFd) != pictureBytes)
        return Status::BadRequest;
    std::vector<std::uint8_t> ownDocument;
    std::vector<std::uint8_t>& document =
        request.documentBytes <= kKeptDocumentBytes ? kept.document : ownDocument;
    // An allocation that fails here answers as any other (see installHandlers).
    document.resize(request.documentBytes);
    if (!svgdraw::readFile(documentFd, document))
        return Status::BadRequest;
    if (pictureBytes <= kKeptPictureBytes)
        return drawKept(document, request, pictureFd, pictureBytes, draw, kept.picture);
    return drawMapped(document, request, pictureFd, pictureBytes, draw);
}
} // namespace

int serve(int socket, Draw draw) {
    s_socket = socket;
    installHandlers();
    Kept kept;
    for (;;) {
        Request request{};
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
        iovec part{&request, sizeof request};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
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
        answer.status = got == ssize_t(sizeof request) && count == 2 && !(message.msg_flags & MSG_CTRUNC)
                            ? drawRequest(request, fds[0], fds[1], draw, kept)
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
