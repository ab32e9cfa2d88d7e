/*
 * Computes Sobel gradients, a thresholded edge map, per-channel histograms and a summed-area table
 * over 8-bit images. Both Sobel functions go through one row routine that repeats the border
 * pixels, so their output has the size of the input, and they reuse one pair of scratch rows for
 * the whole plane. They expect rows packed without a stride, while the histogram and the table
 * take a stride in bytes.
 */
#include <tesselo/gradients.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace TESSELO {
namespace {

// One output row of the 3x3 Sobel pair. The rows above and below are already clamped to the plane; the
// columns are clamped by padding the vertical smoothing (v = a + 2c + b) and difference (d = a - b) rows
// with their edge values.
struct SobelRows {
    explicit SobelRows(int32_t width)
        : smooth(static_cast<size_t>(width) + 2), diff(static_cast<size_t>(width) + 2) {}
    std::vector<int16_t> smooth;
    std::vector<int16_t> diff;
};

TESSELO_MULTI_TARGET
void sobel_row(const uint8_t* __restrict above, const uint8_t* __restrict centre,
               const uint8_t* __restrict below, int32_t width, int16_t* __restrict smooth,
               int16_t* __restrict diff, int16_t* __restrict gx, int16_t* __restrict gy) {
    for (int32_t x = 0; x < width; ++x) {
        // With 8-bit input smooth stays in 0..1020 and diff in -255..255, so both fit 16 bits, and
        // so do the gradients below, which stay in -1020..1020.
        smooth[x + 1] = static_cast<int16_t>(above[x] + 2 * centre[x] + below[x]);
        diff[x + 1] = static_cast<int16_t>(above[x] - below[x]);
    }
    // The padding copies the first and last real entries, so it has to follow the loop above. At
    // width 1 all three entries are equal and gx becomes 0.
    smooth[0] = smooth[1];
    diff[0] = diff[1];
    smooth[width + 1] = smooth[width];
    diff[width + 1] = diff[width];
    for (int32_t x = 0; x < width; ++x) {
        // The scratch rows are shifted by one, so x + 2 is the right neighbour of column x and x
        // the left one. A vertical edge from 0 to 255 gives 4 * 255 = 1020. gy is above minus
        // below, so it is positive where the image gets darker downwards.
        gx[x] = static_cast<int16_t>(smooth[x + 2] - smooth[x]);
        gy[x] = static_cast<int16_t>(diff[x] + 2 * diff[x + 1] + diff[x + 2]);
    }
}

void sobel_row_at(const uint8_t* src, int32_t width, int32_t height, int32_t y, SobelRows& rows, int16_t* gx,
                  int16_t* gy) {
    const auto row = [&](int32_t r) {
        // At y = 0 the row above is row 0 itself. At height 1 all three pointers are equal, so
        // diff and gy are 0.
        return src + static_cast<size_t>(std::clamp(r, 0, height - 1)) * width;
    };
    sobel_row(row(y - 1), row(y), row(y + 1), width, rows.smooth.data(), rows.diff.data(), gx, gy);
}

TESSELO_MULTI_TARGET
void mark_edges(const int16_t* __restrict gx, const int16_t* __restrict gy, uint8_t* __restrict dst,
                int32_t width, int32_t threshold) {
    for (int32_t x = 0; x < width; ++x) {
        const int32_t magnitude =
            std::abs(static_cast<int32_t>(gx[x])) + std::abs(static_cast<int32_t>(gy[x]));
        // The comparison is strict: gx = 60 and gy = -40 give 100, which is an edge at threshold
        // 99 but not at 100.
        dst[x] = magnitude > threshold ? 255 : 0;
    }
}

} // namespace

void sobel_grad(const uint8_t* src, int16_t* grad_x, int16_t* grad_y, int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        return;
    }
    SobelRows rows(width);
    for (int32_t y = 0; y < height; ++y) {
        const size_t offset = static_cast<size_t>(y) * width;
        sobel_row_at(src, width, height, y, rows, grad_x + offset, grad_y + offset);
    }
}

void sobel_edge(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t threshold) {
    if (width < 1 || height < 1) {
        return;
    }
    // Gradients one row at a time instead of two whole temporary planes.
    SobelRows rows(width);
    std::vector<int16_t> gx(static_cast<size_t>(width));
    std::vector<int16_t> gy(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        sobel_row_at(src, width, height, y, rows, gx.data(), gy.data());
        // dst must not overlap src, because row y is read again as the row above when y + 1 is
        // processed.
        mark_edges(gx.data(), gy.data(), dst + static_cast<size_t>(y) * width, width, threshold);
    }
}

void cal_hist(const uint8_t* src, int32_t stride, int32_t channels, int32_t width, int32_t height, int32_t x,
              int32_t y, int32_t* const* histograms, const int32_t* counts) {
    if (channels < 1) {
        return;
    }
    // Bin of every byte value per channel: v * count / 256 gives count equal-width bins.
    std::vector<std::array<int32_t, 256>> bins(static_cast<size_t>(channels));
    std::vector<int32_t*> targets(static_cast<size_t>(channels), nullptr);
    for (int32_t c = 0; c < channels; ++c) {
        if (counts[c] < 1) {
            continue;
        }
        // A target left null marks a channel to skip, whose histogram is not touched. The others
        // are cleared before the first pixel is counted, even when the region is empty.
        targets[c] = histograms[c];
        std::fill_n(targets[c], counts[c], 0);
        for (int32_t v = 0; v < 256; ++v) {
            // With 16 bins, value 255 gives 255 * 16 / 256 = 15, so the index stays below the
            // count. The product is 64-bit because a large count times 255 would overflow 32 bits.
            bins[c][v] = static_cast<int32_t>(static_cast<int64_t>(v) * counts[c] / 256);
        }
    }
    for (int32_t r = 0; r < height; ++r) {
        // x counts pixels and y rows. The region is not clipped, so the caller must keep it inside
        // the image.
        const uint8_t* pixel =
            src + static_cast<std::ptrdiff_t>(y + r) * stride + static_cast<std::ptrdiff_t>(x) * channels;
        for (int32_t col = 0; col < width; ++col, pixel += channels) {
            for (int32_t c = 0; c < channels; ++c) {
                if (targets[c] != nullptr) {
                    ++targets[c][bins[c][pixel[c]]];
                }
            }
        }
    }
}

void integral_int(const uint8_t* src, int32_t* dst, int32_t width, int32_t height, int32_t stride) {
    if (width < 0 || height < 0) {
        return;
    }
    // The table has one more column and row than the image, both zero, so dst needs (width + 1) *
    // (height + 1) entries.
    const size_t out_stride = static_cast<size_t>(width) + 1;
    std::fill_n(dst, out_stride, 0);
    // Sums are formed modulo 2^32: planes whose total exceeds the 32-bit range wrap instead of overflowing.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * stride;
        const int32_t* above = dst + static_cast<size_t>(y) * out_stride;
        int32_t* out = dst + static_cast<size_t>(y + 1) * out_stride;
        out[0] = 0;
        uint32_t running = 0;
        for (int32_t x = 0; x < width; ++x) {
            running += row[x];
            // Each entry is the row sum so far plus the entry above, so rows must be built top
            // down. For rows 1 2 and 3 4 the table rows are 0 0 0, 0 1 3 and 0 4 10.
            out[x + 1] = static_cast<int32_t>(static_cast<uint32_t>(above[x + 1]) + running);
        }
    }
}

} // namespace TESSELO
