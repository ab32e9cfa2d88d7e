#pragma once

#include <cmath>

namespace ui {

// The display's frame times: whole multiples of the frame interval on the run loop's clock. The window's
// frames keep to them whenever they start, so that two runs of frames never drift apart.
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
