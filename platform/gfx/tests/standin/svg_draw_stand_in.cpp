// Stands in for the drawing program and fails as its argument says: "crash" (a fault while drawing),
// "loop" (computes without end), "allocate" (takes memory without end, until an allocation fails),
// "hang" (waits without computing), "short" (answers with part of an answer), "wrong-size" (answers
// drawn, for another size), "exit" (ends without answering), "draw" (fills the picture with one colour),
// "echo" (copies the document into the picture), "descriptors" (writes how many descriptors it holds into the
// first byte), "shrink" (tries to shrink every memory file the app hands it, then answers drawn).
#include "SvgDrawServer.h"

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using namespace gfx::codec::svgdraw;

Status crash(std::span<const std::uint8_t>, const Request&, std::span<std::uint8_t>) {
    errno = 0;
    std::raise(SIGSEGV);
    return Status::Drawn;
}

Status loop(std::span<const std::uint8_t>, const Request&, std::span<std::uint8_t>) {
    // The empty statement the compiler must keep makes the loop one it may not assume ends.
    for (;;)
        asm volatile("");
}

Status allocate(std::span<const std::uint8_t>, const Request&, std::span<std::uint8_t>) {
    std::vector<void*> held;
    for (;;) {
        void* block = std::malloc(16 << 20);
        if (!block)
            std::abort(); // as a library that cannot go on without it does
        std::memset(block, 1, 16 << 20);
        held.push_back(block);
    }
}

Status hang(std::span<const std::uint8_t>, const Request&, std::span<std::uint8_t>) {
    for (;;)
        ::pause();
}

Status exitNow(std::span<const std::uint8_t>, const Request&, std::span<std::uint8_t>) {
    ::_exit(0);
}

Status fill(std::span<const std::uint8_t>, const Request&, std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const std::uint8_t bgra[4] = {0x30, 0x20, 0x10, 0xff};
        std::copy(bgra, bgra + 4, pixels.begin() + std::ptrdiff_t(i));
    }
    return Status::Drawn;
}

Status echo(std::span<const std::uint8_t> document, const Request&, std::span<std::uint8_t> pixels) {
    std::copy_n(document.begin(), std::min(document.size(), pixels.size()), pixels.begin());
    return Status::Drawn;
}

Status descriptors(std::span<const std::uint8_t>, const Request&, std::span<std::uint8_t> pixels) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return Status::NotDrawn;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    pixels[0] = std::uint8_t(count - 1); // not the listing's own
    return Status::Drawn;
}

// Answers every request by hand, as `answer` makes it from the request and the descriptors it carried,
// and waits for the next.
int answerEach(void (*answer)(int socket, const Request& request, std::span<const int> fds)) {
    for (;;) {
        Request request{};
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
        iovec part{&request, sizeof request};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(0, &message, 0) <= 0)
            return 0;
        std::vector<int> fds;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            for (std::size_t i = 0; i < (header->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                fds.push_back(fd);
            }
        }
        answer(0, request, fds);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "crash")
        return serve(0, crash);
    if (mode == "loop")
        return serve(0, loop);
    if (mode == "allocate")
        return serve(0, allocate);
    if (mode == "hang")
        return serve(0, hang);
    if (mode == "exit")
        return serve(0, exitNow);
    if (mode == "draw")
        return serve(0, fill);
    if (mode == "echo")
        return serve(0, echo);
    if (mode == "descriptors")
        return serve(0, descriptors);
    if (mode == "short")
        return answerEach([](int socket, const Request&, std::span<const int>) {
            const Answer answer{};
            ::send(socket, &answer, sizeof answer / 2, MSG_NOSIGNAL);
        });
    if (mode == "wrong-size")
        return answerEach([](int socket, const Request& request, std::span<const int>) {
            const Answer answer{kAnswerMagic, Status::Drawn, request.width + 1, request.height};
            ::send(socket, &answer, sizeof answer, MSG_NOSIGNAL);
        });
    if (mode == "shrink")
        return answerEach([](int socket, const Request& request, std::span<const int> fds) {
            for (int fd : fds)
                (void)::ftruncate(fd, 0);
            const Answer answer{kAnswerMagic, Status::Drawn, request.width, request.height};
            ::send(socket, &answer, sizeof answer, MSG_NOSIGNAL);
        });
    return 2;
}
