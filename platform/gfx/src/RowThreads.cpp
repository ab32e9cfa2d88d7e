#include "RowThreads.h"

#include <gfx/RowThreadLimit.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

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
    int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    if (const int limit = RowThreadLimit::get(); limit > 0)
        hardware = std::min(hardware, limit);
    const int threads = std::clamp(count / std::max(1, minimumPerThread), 1, std::min(hardware, 8));
    if (threads == 1) {
        work(0, count);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    const int chunk = (count + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int begin = t * chunk;
        const int end = std::min(count, begin + chunk);
        if (begin < end)
            workers.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(0, std::min(count, chunk));
}

} // namespace gfx
