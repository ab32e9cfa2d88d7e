/*
 * Splits a number of rows into contiguous chunks for the pool, or runs them on the calling thread
 * when they are too few. The limit is read afresh on each call, and zero means none.
 */
#include <gfx/RowThreadLimit.h>
#include <gfx/RowThreads.h>

#include "RowThreadPool.h"

#include <core/UsableCpuCount.h>

#include <algorithm>
#include <atomic>

namespace gfx {

namespace {
std::atomic<int> threadLimit{0};
} // namespace

void RowThreadLimit::set(int limit) {
    threadLimit.store(std::max(0, limit));
}

int RowThreadLimit::get() {
    return threadLimit.load();
}

void forEachRowRange(int count, const std::function<void(int, int)>& work, int minimumPerThread) {
    if (count <= 0)
        return;
    // Asked once: it is read from the system's files.
    static const int cores = core::usableCpuCount();
    int hardware = cores;
    if (const int limit = RowThreadLimit::get(); limit > 0)
        hardware = std::min(hardware, limit);
    const int threads = std::clamp(count / std::max(1, minimumPerThread), 1,
                                   std::min(hardware, RowThreadPool::kMaxHelpers + 1));
    if (threads == 1) {
        work(0, count);
        return;
    }
    // Rounding the chunk up can leave fewer parts than threads: 10 rows for 8 threads give chunks
    // of 2 and so 5 parts. Counting the parts anew keeps a range from starting past the end.
    const int chunk = (count + threads - 1) / threads;
    const int parts = (count + chunk - 1) / chunk;
    RowThreadPool::run(parts, [&](int part) { work(part * chunk, std::min(count, (part + 1) * chunk)); });
}

} // namespace gfx
