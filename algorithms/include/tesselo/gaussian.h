#pragma once

#include <tesselo/export.h>

#include <cstdint>

namespace TESSELO {

// Smoothing of single-channel byte planes with a replicated border. Every blur reads a source row before it
// writes any output row at or below it, so source and destination may be the same buffer.

// Separable Gaussian: kernel size k (sizes up to 3 become 3; an even size above 3 is refused with
// "kernel size must be odd!\n" twice) and sigma (not above 0: 0.15 * (k - 1) + 0.5). Rows then columns,
// each pass dividing by the tap sum and rounding to the nearest byte. A plane smaller than k in either dimension is
// refused with "image size too small!\n" twice. Refused calls write nothing. Contiguous planes.
TESSELO_API void gaussian_blur(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                               int32_t kernel_size, float sigma);

// Binomial [1 2 1] / 4 along rows then columns, each pass truncating. Strides in bytes; equal strides when
// src and dst are one buffer.
TESSELO_API void gaussian_blur_3x3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                   int32_t src_stride, int32_t dst_stride);

// Binomial [1 4 6 4 1] / 16 along rows then columns, each pass truncating. Contiguous planes.
TESSELO_API void gaussian_blur_5x5(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height);

} // namespace TESSELO
