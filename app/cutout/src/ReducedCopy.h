#pragma once

#include <gfx/Forward.h>

#include <cstdint>
#include <vector>

namespace cutout {

// An image's upright pixels drawn at a reduced size, bytes R, G, B, A with alpha premultiplied, rows
// tightly packed. The tap and stroke tools work on such a copy so that each call touches at most
// kMaxSide × kMaxSide pixels.
struct ReducedCopy {
    static constexpr double kMaxSide = 512;

    // min(kMaxSide / width, kMaxSide / height, 1) of the image's pixel size; 0 without pixels.
    double scale{0};
    // The scaled size before fractions are dropped.
    double exactWidth{0};
    double exactHeight{0};
    int width{0};
    int height{0};
    std::vector<std::uint8_t> pixels;

    bool empty() const { return pixels.empty(); }

    // Empty (scale 0) for an image without pixels.
    static ReducedCopy of(const gfx::Image& image);
};

// The image's size in upright pixels (points × scale, fractions dropped).
struct PixelSize {
    int width{0};
    int height{0};
    static PixelSize of(const gfx::Image& image);
};

} // namespace cutout
