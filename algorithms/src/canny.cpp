#include <tesselo/color.h>
#include <tesselo/contrast.h>
#include <tesselo/gaussian.h>
#include <tesselo/gradients.h>
#include <tesselo/log.h>

#include "canny_direction.h"
#include "cpu_dispatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace TESSELO {
namespace {

constexpr uint8_t kWeak = 100;
constexpr uint8_t kStrong = 255;

TESSELO_MULTI_TARGET
void magnitude_row(const int16_t* __restrict gx, const int16_t* __restrict gy, int16_t* __restrict out,
                   int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = static_cast<int16_t>(std::abs(gx[x]) + std::abs(gy[x]));
    }
}

uint8_t classify(int32_t value, int32_t low, int32_t high) {
    return value >= high ? kStrong : value < low ? 0 : kWeak;
}

// Non-maximum suppression and the double threshold of one row that is not on the border. A pixel is kept
// when its magnitude is strictly above the neighbour on one side of the edge and at least the one on the
// other side (the sides follow the gradient direction). A magnitude below `low` ends as 0 whether it is kept
// or not, so its direction is never needed.
void suppress_row(const int16_t* above, const int16_t* centre, const int16_t* below, const int16_t* gx,
                  const int16_t* gy, uint8_t* out, int32_t width, int32_t low, int32_t high) {
    const uint8_t zero = classify(0, low, high);
    out[0] = zero;
    out[width - 1] = zero;
    for (int32_t x = 1; x < width - 1; ++x) {
        const int32_t m = centre[x];
        if (m < low || m == 0) {
            out[x] = zero;
            continue;
        }
        bool kept = false;
        switch (canny_direction(gx[x], gy[x])) {
        case 0:
            kept = m > centre[x - 1] && m >= centre[x + 1];
            break;
        case 45:
            kept = m > above[x + 1] && m >= below[x - 1];
            break;
        case 90:
            kept = m > above[x] && m >= below[x];
            break;
        default:
            kept = m > above[x - 1] && m >= below[x + 1];
            break;
        }
        out[x] = kept ? classify(m, low, high) : zero;
    }
}

// One row of the hysteresis pass, in raster order and in place: a weak pixel becomes strong when one of its
// eight neighbours is strong at that moment (the row above is already final, the row below not yet visited),
// otherwise 0. The first and last columns keep their thresholded value.
void hysteresis_row(const uint8_t* above, uint8_t* row, const uint8_t* below, int32_t width) {
    for (int32_t x = 1; x < width - 1; ++x) {
        const void* found = std::memchr(row + x, kWeak, static_cast<size_t>(width - 1 - x));
        if (found == nullptr) {
            return;
        }
        x = static_cast<int32_t>(static_cast<const uint8_t*>(found) - row);
        const bool linked = above[x - 1] == kStrong || above[x] == kStrong || above[x + 1] == kStrong ||
                            row[x - 1] == kStrong || row[x + 1] == kStrong || below[x - 1] == kStrong ||
                            below[x] == kStrong || below[x + 1] == kStrong;
        row[x] = linked ? kStrong : 0;
    }
}

} // namespace

void canny(const ImageData& src, ImageData& dst, int32_t low, int32_t high) {
    if (low >= high) {
        log_print("threshold2 must be large than threshold1!\n");
        return;
    }
    const int32_t width = src.width, height = src.height;
    if (width < 1 || height < 1) {
        return;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    const auto out_row = [&](int32_t y) { return dst.data + static_cast<ptrdiff_t>(y) * dst.stride; };
    if (width < 3 || height < 3) {
        // Every pixel is on the border: suppression leaves 0 everywhere.
        for (int32_t y = 0; y < height; ++y) {
            std::memset(out_row(y), classify(0, low, high), static_cast<size_t>(width));
        }
        return;
    }

    auto grey = std::make_unique_for_overwrite<uint8_t[]>(pixels);
    if (src.channels == 3) {
        rgb2gray(src.data, grey.get(), width, height, src.stride, width);
    } else if (src.channels == 4) {
        rgba2gray(src.data, grey.get(), width, height, src.stride, width, src.mode);
    } else {
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(grey.get() + static_cast<size_t>(y) * width,
                        src.data + static_cast<ptrdiff_t>(y) * src.stride, static_cast<size_t>(width));
        }
    }
    gaussian_blur_5x5(grey.get(), grey.get(), width, height);
    auto gx = std::make_unique_for_overwrite<int16_t[]>(pixels);
    auto gy = std::make_unique_for_overwrite<int16_t[]>(pixels);
    sobel_grad(grey.get(), gx.get(), gy.get(), width, height);
    grey.reset();

    // Magnitudes of three rows at a time; the thresholded row y is followed by the hysteresis of row y - 1,
    // whose neighbours below are then thresholded but not yet visited, as the raster pass requires.
    const size_t w = static_cast<size_t>(width);
    auto magnitudes = std::make_unique_for_overwrite<int16_t[]>(3 * w);
    const auto magnitude = [&](int32_t y) { return magnitudes.get() + static_cast<size_t>(y % 3) * w; };
    magnitude_row(gx.get(), gy.get(), magnitude(0), width);
    magnitude_row(gx.get() + w, gy.get() + w, magnitude(1), width);
    std::memset(out_row(0), classify(0, low, high), w);
    for (int32_t y = 1; y < height - 1; ++y) {
        magnitude_row(gx.get() + (y + 1) * w, gy.get() + (y + 1) * w, magnitude(y + 1), width);
        suppress_row(magnitude(y - 1), magnitude(y), magnitude(y + 1), gx.get() + y * w, gy.get() + y * w,
                     out_row(y), width, low, high);
        if (y >= 2) {
            hysteresis_row(out_row(y - 2), out_row(y - 1), out_row(y), width);
        }
    }
    std::memset(out_row(height - 1), classify(0, low, high), w);
    hysteresis_row(out_row(height - 3), out_row(height - 2), out_row(height - 1), width);
}

} // namespace TESSELO
