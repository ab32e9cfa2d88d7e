// The app's worker: does the app's work on outside data, each kind's (Kinds.h), in the sandbox it enters
// before it reads its first request (Sandbox.h), behind the limits the app sets for each request. It links
// the libraries of its kinds and nothing else of the app.
#include "Kinds.h"
#include "Sandbox.h"
#include "Serve.h"

#include <malloc.h>

int main() {
    using sandbox::worker::KindHandler;
    using sandbox::worker::Sandbox;
    // Memory freed after a request stays with the process for the next (up to a few icons' worth), rather
    // than going back to the system to be faulted in again: fresh pages are dear on a virtual machine.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    KindHandler* const handlers[] = {&sandbox::worker::svgDrawKind(), &sandbox::worker::heifDecodeKind(),
                                     &sandbox::worker::fontTrialKind(), &sandbox::worker::animationLoadKind(),
                                     &sandbox::worker::animationFrameKind()};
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
