#pragma once

#include <functional>

namespace gfx {

// Splits [0, count) into contiguous ranges and runs `work(begin, end)` on each, in parallel when
// the work is large enough to pay for threads. Returns when every range is done.
void forEachRowRange(int count, const std::function<void(int begin, int end)>& work,
                     int minimumPerThread = 16);

} // namespace gfx
