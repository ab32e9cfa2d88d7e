#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

// 2-D transform matrices in single precision. An affine matrix is 6 floats [m0 m1 m2; m3 m4 m5] mapping
// (x, y) to (m0 x + m1 y + m2, m3 x + m4 y + m5); a perspective matrix is 9 floats, row-major, whose image
// of (x, y) is divided by w = m6 x + m7 y + m8. Float point lists are laid out x0, y0, x1, y1, ...
// Coordinates are pixel columns and rows, y growing downwards. Outputs go to caller arrays.
namespace TESSELO {

// Rotation by `angle` degrees (positive turns counter-clockwise on screen) and uniform `scale` about
// (center_x, center_y), which maps onto itself.
TESSELO_API void get_rotation_matrix(float angle, float scale, float center_x, float center_y, float* m);

// The exact affine map carrying from[i] onto to[i], i = 0..2 (Cramer's rule). Collinear points give
// non-finite entries; nothing is reported.
TESSELO_API void get_affine_transform(const Point* from, const Point* to, float* m);

// The least-squares similarity (rotation, uniform scale, translation), not a general affine fit, carrying
// n points `from` onto `to`. Fewer than two distinct points give non-finite entries.
TESSELO_API void get_affine_transform(const float* from, const float* to, int32_t n, float* m);

// r = inverse of m; a matrix whose 2x2 part is singular gives six zeros. r may be m.
TESSELO_API void invert_affine_transform(const float* m, float* r);

// The perspective map carrying the four points `from` onto `to`, with m8 = 1. Returns 0, or -1 without
// touching m when the points are degenerate (three on a line, repeats). m may alias from or to.
TESSELO_API int32_t get_perspective_transform(const float* from, const float* to, float* m);

// r = inverse of m scaled so that r8 = 1. A singular m gives non-finite entries. r may be m.
TESSELO_API void invert_perspective_transform(const float* m, float* r);

} // namespace TESSELO
