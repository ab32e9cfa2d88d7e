#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

namespace TESSELO {

// Gradients, histograms, the integral image and the Gaussian pyramid, over single-channel byte planes.
// Planes are contiguous (row stride = width) unless an argument gives a stride.

// 3x3 Sobel gradients with a replicated border: x = right column minus left column; y = row above minus
// row below (positive where the image gets darker downwards). Planes must be at least 2 x 2.
TESSELO_API void sobel_grad(const uint8_t* src, int16_t* grad_x, int16_t* grad_y, int32_t width,
                            int32_t height);

// 255 where |x-gradient| + |y-gradient| > threshold, else 0.
TESSELO_API void sobel_edge(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                            int32_t threshold);

// Per-channel histogram of the width x height region whose top-left pixel is (x, y). For each channel i,
// histograms[i] is cleared for counts[i] counters and a value v falls into counter v * counts[i] / 256
// (equal-width bins for every count from 1 to 256). A channel whose count is below 1 is left alone.
TESSELO_API void cal_hist(const uint8_t* src, int32_t stride, int32_t channels, int32_t width, int32_t height,
                          int32_t x, int32_t y, int32_t* const* histograms, const int32_t* counts);

// dst is (width + 1) x (height + 1): first row and column 0, dst[y + 1][x + 1] = sum of src[0..y][0..x].
TESSELO_API void integral_int(const uint8_t* src, int32_t* dst, int32_t width, int32_t height,
                              int32_t stride);

// For each of `levels` levels (1..9; any other count does nothing): reduced[i] is the current source halved
// with the 1 4 6 4 1 kernel ((w + 1) / 2 x (h + 1) / 2), expanded[i] is reduced[i] doubled back to w x h;
// reduced[i] is the source of the next level. The routine writes the width and height of every descriptor
// it fills; the caller provides the buffers (contiguous).
TESSELO_API void pyramid_gauss(const uint8_t* src, ImageData* reduced, ImageData* expanded, int32_t width,
                               int32_t height, int32_t levels);

} // namespace TESSELO
