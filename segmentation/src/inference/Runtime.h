#pragma once

#include "ScheduleConfig.h"

#include <memory>
#include <vector>

namespace orlin {

// Execution resources shared by the sessions created from it: the worker-thread count they run with.
class Runtime {
public:
    explicit Runtime(int threads) : m_threads(threads < 1 ? 1 : threads) {}

    int threads() const { return m_threads; }

private:
    int m_threads;
};

using RuntimeInfo = std::shared_ptr<const Runtime>;

} // namespace orlin
