#pragma once

namespace gfx {

// The most threads that one row-threaded filter (pixel kernels, lookups, colour matrices, blurs, and
// format conversions of large images) may
// use, for the whole process. 0, the default, lets each filter use as many as pay. Tests set 1 to
// compare a single-threaded run with a threaded one. Any thread; filters read it when they start.
class RowThreadLimit {
public:
    static void set(int limit);
    static int get();
};

} // namespace gfx
