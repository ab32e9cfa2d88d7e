// The app's worker: does the app's work on outside data, each kind's (Kinds.h), in the sandbox it enters
// before it reads its first request (Sandbox.h), behind the limits the app sets for each request. It links
// the libraries of its kinds and nothing else of the app.
//
// Its arguments are the kinds it serves, by number (sandbox/Kind.h), every kind when there are none: it warms
// up only those before it enters its sandbox, and answers a request of any other kind as a bad one. A
// worker of one kind so neither pays for the others' set-up (the HEIF decoders' threads, the animation
// renderer's) nor holds it.
#include "Kinds.h"
#include "Sandbox.h"
#include "Serve.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    using sandbox::worker::KindHandler;
    using sandbox::worker::Sandbox;
    // Memory freed after a request stays with the process for the next (up to a few icons' worth), rather
    // than going back to the system to be faulted in again: fresh pages are dear on a virtual machine.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    KindHandler* const every[] = {&sandbox::worker::svgDrawKind(), &sandbox::worker::heifDecodeKind(),
                                  &sandbox::worker::fontTrialKind(), &sandbox::worker::animationLoadKind(),
                                  &sandbox::worker::animationFrameKind()};
    std::vector<KindHandler*> handlers;
    for (int i = 1; i < argc; ++i) {
        std::uint32_t number = 0;
        const char* end = argv[i] + std::strlen(argv[i]);
        const auto read = std::from_chars(argv[i], end, number);
        const auto handler = std::find_if(std::begin(every), std::end(every), [&](const KindHandler* kind) {
            return std::uint32_t(kind->kind()) == number;
        });
        // An argument that names no kind, or one named twice, is the app's mistake: nothing is served.
        if (read.ec != std::errc() || read.ptr != end || handler == std::end(every) ||
            std::find(handlers.begin(), handlers.end(), *handler) != handlers.end())
            return 2;
        handlers.push_back(*handler);
    }
    if (handlers.empty())
        handlers.assign(std::begin(every), std::end(every));
    // The app hands over the socket as the standard input.
    constexpr int kSocket = 0;
    const sandbox::Confinement confinement = Sandbox::enter(kSocket, [&] {
        for (KindHandler* handler : handlers)
            handler->warmUp();
    });
    if (!confinement.holds(sandbox::Confinement::NoNewPrivileges) ||
        !confinement.holds(sandbox::Confinement::Filter)) {
        // Says why and ends before any request: nothing is done unconfined.
        sandbox::worker::sendHello(kSocket, confinement);
        return 1;
    }
    return sandbox::worker::serve(kSocket, handlers, confinement);
}
