#pragma once

namespace gfx {

// Resampling used when an image is drawn scaled; raw values are the platform's.
enum class InterpolationQuality {
    Default = 0, // same as Medium
    None = 1,    // nearest pixel
    Low = 2,     // bilinear
    High = 3,    // best available filter (slowest)
    Medium = 4,  // bilinear, box-filtered when shrinking
};

} // namespace gfx
