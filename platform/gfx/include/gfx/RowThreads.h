#pragma once

#include <functional>

namespace gfx {

// Splits [0, count) into contiguous ranges and runs `work(begin, end)` on each, in parallel when
// the work is large enough to pay for threads (at least `minimumPerThread` per range, at most as
// many ranges as `RowThreadLimit` and the cores allow). The ranges go to the process's row threads,
// which are started once and kept; the calling thread takes ranges too, so a call never waits for
// a busy pool to pick up its work. Returns when every range is done.
//
// Any thread; `work` runs on the caller's and on pool threads, so it must only read shared state
// (or write disjoint parts of it), and it may itself call forEachRowRange. An exception thrown by
// `work` on the calling thread is rethrown once the other ranges are done; one thrown on a pool
// thread ends the process, as on any thread of its own.
void forEachRowRange(int count, const std::function<void(int begin, int end)>& work,
                     int minimumPerThread = 16);

} // namespace gfx
