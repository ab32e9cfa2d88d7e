#pragma once

#include <cmath>

namespace ui {

// The display's frame times: whole multiples of the frame interval on the run loop's clock. Every
// frame source (the window's own frames, display links) lands on the same instants, so that the loop
// wakes once per frame for all of them together.
class FrameGrid {
public:
    // The first frame time after `now` (never `now` itself: a frame due now has been handled).
    static double next(double now, double interval) {
        // A reading a rounding error short of a frame time is that frame time.
        const double index = std::floor(now / interval + 1e-6);
        return (index + 1) * interval;
    }
};

} // namespace ui
