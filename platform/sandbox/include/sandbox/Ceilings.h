#pragma once

#include <cstdint>

namespace sandbox {

// The hard limits a worker starts with, the most any request to it may be given: the app lowers the soft
// limits under them for each request, and nothing raises them (the worker's filter refuses it the calls).
struct Ceilings {
    // CPU time over the worker's life (the kernel counts it from the start): a worker whose next request
    // could pass it is ended rather than used (Worker::hasRoomFor).
    double cpuSeconds{0};
    // Address space.
    std::uint64_t addressSpace{0};
};

} // namespace sandbox
