#include "RowThreads.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace gfx {

void forEachRowRange(int count, const std::function<void(int, int)>& work, int minimumPerThread) {
    if (count <= 0)
        return;
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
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
