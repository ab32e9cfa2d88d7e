#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>
#include <span>

namespace TESSELO {

// Douglas-Peucker simplification: no dropped point lies farther than `epsilon` pixels from the result.
// `output` is replaced (it may be the vector `input` views). A negative, huge (>= 1e30) or NaN epsilon,
// or an empty input, leaves `output` untouched.
TESSELO_API void approx_poly_dp(std::span<const Point> input, std::vector<Point>& output, double epsilon,
                                bool closed);

// output = mask with a disc of the given radius (cells strictly closer than the radius) set to 255 around
// every outline point; discs are clipped to the plane. Both planes hold `height` rows `stride` bytes apart
// and may be the same plane.
TESSELO_API void expand_contours(const uint8_t* mask, const Contours& outlines, uint8_t* output,
                                 int32_t width, int32_t height, int32_t stride, int32_t radius);

// Sets to 255 every pixel of the plane inside the polygon (even-odd rule, as is_inside_poly); vertices may
// lie outside the plane, which is never written outside width x height.
TESSELO_API void fill_poly(uint8_t* plane, int32_t width, int32_t height, int32_t stride, const int32_t* xs,
                           const int32_t* ys, int32_t count);

// Even-odd crossing test of pixel (x, y) against the polygon (xs[i], ys[i]), i < count.
TESSELO_API bool is_inside_poly(const int32_t* xs, const int32_t* ys, int32_t count, int32_t x, int32_t y);

} // namespace TESSELO
