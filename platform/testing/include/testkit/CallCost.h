#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testkit {

// What one call cost, measured in a child process of its own so that a call that asks for too much,
// hangs or crashes costs the test program nothing and is seen as such.
struct CallCost {
    // The call returned; otherwise `ending` says how the child ended (a signal, the time limit, ...).
    bool returned{false};
    // What the call returned (e.g. "too-large" or "1024x768"), when it returned.
    std::string answer;
    std::string ending;
    // User + system CPU time of the call, every thread of the child included.
    double cpuSeconds{0};
    // How far the child's resident memory rose above where it stood just before the call.
    std::uint64_t residentGrowth{0};
};

// Whether the address-space limit applies: sanitizer builds map their shadow memory up front, so there
// the call runs without it (and its CPU time is not comparable with the plain build's).
bool callLimitsApply();

struct CallLimits {
    // Address space the call may add to what the child holds before it: an allocation past it fails as
    // it would on a machine without that memory, so a refused 7 GB request is not mistaken for cheap.
    std::uint64_t addressSpace{1ull << 30};
    // Wall time after which the child is killed and the call reported as not returned.
    double wallSeconds{60};
};

// Runs `call` in a forked child. `prepare` runs first in the child, outside the measure (build the input
// there). The child keeps one malloc arena so that its threads do not each reserve one. Call only from a
// test's own thread, before the test program has started threads of its own that the call needs (the
// child has none of them).
CallCost measureCall(const std::function<void()>& prepare, const std::function<std::string()>& call,
                     CallLimits limits = {});

} // namespace testkit
