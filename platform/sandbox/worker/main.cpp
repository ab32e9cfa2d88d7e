// The app's worker: does the app's work on outside data, each kind's (Kinds.h), in the sandbox it enters
// before it reads its first request (Sandbox.h), behind the limits the app sets for each request.
//
// Its arguments are the kinds it serves, by number (sandbox/Kind.h), every kind when there are none. It
// loads the modules of those kinds' handlers (beside it, Kinds.h), with the libraries they link and nothing
// else of the app, and warms up those kinds before it enters its sandbox; a request of any other kind is
// answered as a bad one. A worker of one kind so neither pays for the others' libraries and their set-up
// (the HEIF decoders', the animation renderer's threads) nor holds them.
#include "KindModule.h"
#include "Kinds.h"
#include "Sandbox.h"
#include "Serve.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using sandbox::Kind;
using sandbox::worker::KindHandler;

// The kinds the arguments name, in order; nothing when one names no kind or a kind twice (the app's
// mistake: nothing is served).
std::optional<std::vector<Kind>> kindsNamed(int argc, char** argv) {
    std::vector<Kind> kinds;
    for (int i = 1; i < argc; ++i) {
        std::uint32_t number = 0;
        const char* end = argv[i] + std::strlen(argv[i]);
        const auto read = std::from_chars(argv[i], end, number);
        const auto known =
            std::find_if(std::begin(sandbox::worker::kKindModules), std::end(sandbox::worker::kKindModules),
                         [&](const auto& entry) { return std::uint32_t(entry.kind) == number; });
        if (read.ec != std::errc() || read.ptr != end || *argv[i] == '\0' ||
            known == std::end(sandbox::worker::kKindModules) ||
            std::find(kinds.begin(), kinds.end(), known->kind) != kinds.end())
            return std::nullopt;
        kinds.push_back(known->kind);
    }
    if (kinds.empty()) {
        for (const auto& entry : sandbox::worker::kKindModules)
            kinds.push_back(entry.kind);
    }
    return kinds;
}

// The handlers of `kinds`, from their modules beside this program (each loaded once, and kept for the
// process's life); nothing when a module or a handler is missing.
std::optional<std::vector<KindHandler*>> handlersOf(const std::vector<Kind>& kinds) {
    std::error_code failed;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
    if (failed)
        return std::nullopt;
    std::vector<std::string_view> loaded;
    std::vector<KindHandler*> offered;
    for (const Kind kind : kinds) {
        const auto entry =
            std::find_if(std::begin(sandbox::worker::kKindModules), std::end(sandbox::worker::kKindModules),
                         [&](const auto& module) { return module.kind == kind; });
        if (std::find(loaded.begin(), loaded.end(), entry->module) != loaded.end())
            continue;
        const std::string path = (folder / ("corvane-worker-" + std::string(entry->module) + ".so")).string();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return std::nullopt;
        const auto handlersEntry = reinterpret_cast<sandbox::worker::KindModuleEntry>(
            ::dlsym(module, sandbox::worker::kKindModuleEntry));
        if (!handlersEntry)
            return std::nullopt;
        KindHandler* const* handlers = nullptr;
        const std::size_t count = handlersEntry(&handlers);
        offered.insert(offered.end(), handlers, handlers + count);
        loaded.push_back(entry->module);
    }
    std::vector<KindHandler*> chosen;
    for (const Kind kind : kinds) {
        const auto handler = std::find_if(offered.begin(), offered.end(),
                                          [&](const KindHandler* offer) { return offer->kind() == kind; });
        if (handler == offered.end())
            return std::nullopt;
        chosen.push_back(*handler);
    }
    return chosen;
}

} // namespace

int main(int argc, char** argv) {
    using sandbox::worker::Sandbox;
    // Memory freed after a request stays with the process for the next (up to a few icons' worth), rather
    // than going back to the system to be faulted in again: fresh pages are dear on a virtual machine. A
    // kind whose buffers are larger may keep more (its warm-up sets its own thresholds).
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    const auto kinds = kindsNamed(argc, argv);
    if (!kinds)
        return 2;
    const auto handlers = handlersOf(*kinds);
    if (!handlers)
        return 2;
    // The app hands over the socket as the standard input.
    constexpr int kSocket = 0;
    const sandbox::Confinement confinement = Sandbox::enter(kSocket, [&] {
        for (KindHandler* handler : *handlers)
            handler->warmUp();
    });
    if (!confinement.holds(sandbox::Confinement::NoNewPrivileges) ||
        !confinement.holds(sandbox::Confinement::Filter)) {
        // Says why and ends before any request: nothing is done unconfined.
        sandbox::worker::sendHello(kSocket, confinement);
        return 1;
    }
    return sandbox::worker::serve(kSocket, *handlers, confinement);
}
