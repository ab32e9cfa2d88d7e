#pragma once

#include <cstdint>

namespace sandbox {

// What one request may spend; the worker is ended past any of them.
struct Limits {
    // CPU time of the worker, all its threads together.
    double cpuSeconds{0};
    // Time on the clock on the wall.
    double wallSeconds{0};
    // The worker's whole address space while it works.
    std::uint64_t addressSpace{0};
};

} // namespace sandbox
