// Stands in for the worker and fails as its argument says, whatever the request's kind: "crash" (a fault
// while working), "loop" (computes without end), "allocate" (takes memory without end, until an allocation
// fails), "hang" (waits without computing), "short" (answers with part of an answer), "wrong-size" (answers
// done with an output of another size), "wrong-serial" (answers another request), "exit" (ends without
// answering), "draw" (fills the output with one colour), "spend" (as "draw", after a second and a half of
// CPU), "echo" (copies the input into the output and the request's parameters into the answer's), "prefix"
// (as "echo", answering that it wrote only the input's length), "descriptors" (writes how many descriptors it
// holds into the output's first byte), "shrink" (tries to shrink every memory file the app hands it, then
// answers done), "linger" (answers done keeping a writable mapping of its output's file), "unconfined" (says
// it could not enter its sandbox, then answers as "draw" does), "no-hello" (answers as "draw" does without
// saying hello first). None enters the sandbox.
#include "Protocol.h"
#include "Serve.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

using namespace sandbox::worker;
namespace protocol = sandbox::protocol;

// What every mode but the hand-made answers does with a request.
using Act = Status (*)(const Work& work, Reply& reply);

Status crash(const Work&, Reply&) {
    errno = 0;
    std::raise(SIGSEGV);
    return Status::Done;
}

Status loop(const Work&, Reply&) {
    // The empty statement the compiler must keep makes the loop one it may not assume ends.
    for (;;)
        asm volatile("");
}

Status allocate(const Work&, Reply&) {
    std::vector<void*> held;
    for (;;) {
        void* block = std::malloc(16 << 20);
        if (!block)
            std::abort(); // as a library that cannot go on without it does
        std::memset(block, 1, 16 << 20);
        held.push_back(block);
    }
}

Status hang(const Work&, Reply&) {
    for (;;)
        ::pause();
}

Status exitNow(const Work&, Reply&) {
    ::_exit(0);
}

Status fill(const Work& work, Reply&) {
    for (std::size_t i = 0; i + 3 < work.output.size(); i += 4) {
        const std::uint8_t bgra[4] = {0x30, 0x20, 0x10, 0xff};
        std::copy(bgra, bgra + 4, work.output.begin() + std::ptrdiff_t(i));
    }
    return Status::Done;
}

// Spends a second and a half of CPU, then fills the output.
Status spend(const Work& work, Reply& reply) {
    const auto used = [] {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    for (const double start = used(); used() - start < 1.5;)
        asm volatile("");
    return fill(work, reply);
}

Status echo(const Work& work, Reply& reply) {
    std::copy_n(work.input.begin(), std::min(work.input.size(), work.output.size()), work.output.begin());
    reply.setParameters(work.parameters);
    return Status::Done;
}

Status prefix(const Work& work, Reply& reply) {
    (void)echo(work, reply);
    reply.outputBytes = std::min(work.input.size(), work.output.size());
    return Status::Done;
}

Status descriptors(const Work& work, Reply&) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return Status::NotDone;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    if (!work.output.empty())
        work.output[0] = std::uint8_t(count - 1); // not the listing's own
    return Status::Done;
}

// Serves every kind with `act`, answering with the whole output.
class StandIn final : public KindHandler {
public:
    StandIn(sandbox::Kind kind, Act act) : m_kind(kind), m_act(act) {}
    sandbox::Kind kind() const override { return m_kind; }
    Status handle(const Work& work, Reply& reply) override {
        reply.outputBytes = work.output.size();
        return m_act(work, reply);
    }

private:
    sandbox::Kind m_kind;
    Act m_act;
};

int serveWith(Act act, const sandbox::Confinement& confinement = {}) {
    StandIn svg(sandbox::Kind::SvgDraw, act);
    StandIn animationLoad(sandbox::Kind::AnimationLoad, act);
    StandIn animationFrame(sandbox::Kind::AnimationFrame, act);
    StandIn font(sandbox::Kind::FontTrial, act);
    KindHandler* const handlers[] = {&svg, &font, &animationLoad, &animationFrame};
    return serve(0, handlers, confinement);
}

// Says hello (unless told not to) and answers every request by hand, as `answer` makes it from the request
// and the descriptors it carried, and waits for the next.
int answerEach(
    const std::function<void(int socket, const protocol::Request& request, std::span<const int> fds)>& answer,
    bool hello = true) {
    if (hello && !sendHello(0, {}))
        return 1;
    for (;;) {
        std::uint8_t packet[sizeof(protocol::Request) + protocol::kMaxParameterBytes];
        alignas(cmsghdr) char control[CMSG_SPACE(protocol::kMaxDescriptors * sizeof(int))];
        iovec part{packet, sizeof packet};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(0, &message, 0);
        if (got < ssize_t(sizeof(protocol::Request)))
            return 0;
        protocol::Request request;
        std::memcpy(&request, packet, sizeof request);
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

void sendAnswer(int socket, const protocol::Answer& answer, std::size_t bytes = sizeof(protocol::Answer)) {
    ::send(socket, &answer, bytes, MSG_NOSIGNAL);
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    struct Served {
        std::string_view mode;
        Act act;
    };
    for (const Served served :
         {Served{"crash", crash}, Served{"loop", loop}, Served{"allocate", allocate}, Served{"hang", hang},
          Served{"exit", exitNow}, Served{"draw", fill}, Served{"spend", spend}, Served{"echo", echo},
          Served{"prefix", prefix}, Served{"descriptors", descriptors}}) {
        if (mode == served.mode)
            return serveWith(served.act);
    }
    if (mode == "unconfined") {
        sandbox::Confinement failed;
        failed.tried = sandbox::Confinement::NoNewPrivileges | sandbox::Confinement::Filter;
        return serveWith(fill, failed);
    }
    if (mode == "short")
        return answerEach([](int socket, const protocol::Request& request, std::span<const int>) {
            sendAnswer(socket,
                       {protocol::kAnswerMagic, Status::Done, request.serial, 0, request.output.bytes},
                       sizeof(protocol::Answer) / 2);
        });
    if (mode == "wrong-size")
        return answerEach([](int socket, const protocol::Request& request, std::span<const int>) {
            sendAnswer(socket,
                       {protocol::kAnswerMagic, Status::Done, request.serial, 0, request.output.bytes + 4});
        });
    if (mode == "wrong-serial")
        return answerEach([](int socket, const protocol::Request& request, std::span<const int>) {
            sendAnswer(socket,
                       {protocol::kAnswerMagic, Status::Done, request.serial + 1, 0, request.output.bytes});
        });
    if (mode == "shrink")
        return answerEach([](int socket, const protocol::Request& request, std::span<const int> fds) {
            for (int fd : fds)
                (void)::ftruncate(fd, 0);
            sendAnswer(socket,
                       {protocol::kAnswerMagic, Status::Done, request.serial, 0, request.output.bytes});
        });
    if (mode == "linger")
        return answerEach([](int socket, const protocol::Request& request, std::span<const int> fds) {
            // Keeps a writable mapping of its output's file after it answers (a worker taken over might).
            if (request.output.place == protocol::Place::File && !fds.empty()) {
                void* kept =
                    ::mmap(nullptr, request.output.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fds.back(), 0);
                if (kept != MAP_FAILED)
                    std::memset(kept, 0x5a, request.output.bytes);
            }
            sendAnswer(socket,
                       {protocol::kAnswerMagic, Status::Done, request.serial, 0, request.output.bytes});
        });
    if (mode == "no-hello")
        return answerEach(
            [](int socket, const protocol::Request& request, std::span<const int>) {
                sendAnswer(socket,
                           {protocol::kAnswerMagic, Status::Done, request.serial, 0, request.output.bytes});
            },
            false);
    return 2;
}
