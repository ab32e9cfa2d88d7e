#pragma once

#include <tesselo/export.h>

#include <cstdint>

namespace TESSELO {

// Moving-average smoothing of byte planes (replicated border) and the Gaussian approximated by three box
// passes. Cost per pixel does not depend on the radius.

// Mean over the (2 * radius + 1)^2 window. Columns in the first 8 * (width / 8) round to nearest, the rest
// truncate. A window wider or taller than the plane (or a negative radius) copies the source unchanged.
// src and dst may be the same buffer. Window sums must fit 32 bits (255 * area).
TESSELO_API void filter_box(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius);

// Three box passes whose sizes follow the sigma (each size is used as a radius). Returns 0, or -1 after
// "gaussian_blur_fast memory create error!\n" when memory runs out (dst is then undefined). src and dst may
// be the same buffer.
TESSELO_API int32_t gaussian_blur_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                       float sigma);

// The same on channels 0..2 of a four-channel image; channel 3 is copied. src and dst must be distinct.
TESSELO_API int32_t gaussian_blur_c4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                     float sigma);

} // namespace TESSELO
