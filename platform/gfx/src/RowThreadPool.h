#pragma once

#include <functional>

namespace gfx {

// The row threads behind forEachRowRange: at most seven workers, started when first needed and
// kept until the process ends, waiting on a queue of jobs while idle.
class RowThreadPool {
public:
    // The most pool threads that help one call.
    static constexpr int kMaxHelpers = 7;

    // Runs body(0) ... body(parts - 1), each exactly once, on the calling thread and on up to
    // parts - 1 pool threads, and returns when all have run. The caller takes parts that no pool
    // thread has taken, so nothing waits on a worker that has not started. Once the pool has shut
    // down (at exit), everything runs on the calling thread.
    static void run(int parts, const std::function<void(int part)>& body);
};

} // namespace gfx
