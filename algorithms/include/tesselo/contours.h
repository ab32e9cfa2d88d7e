#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

namespace TESSELO {

// Retrieval modes of find_blob_contours.
inline constexpr int32_t CONTOUR_MODE_EXTERNAL = 0; // outer borders not inside any region
inline constexpr int32_t CONTOUR_MODE_LIST = 1;     // every outer and hole border, flat
inline constexpr int32_t CONTOUR_MODE_CCOMP = 2;    // outer borders with their holes as children
inline constexpr int32_t CONTOUR_MODE_TREE = 3;     // full nesting

// Approximation methods of find_blob_contours.
inline constexpr int32_t CONTOUR_APPROX_NONE = 1;   // every border pixel
inline constexpr int32_t CONTOUR_APPROX_SIMPLE = 2; // only the pixels where the step direction changes

// Borders of the foreground (any non-zero byte) of a mask whose rows are `stride` bytes apart.
// `contours` is resized to the number of borders, each one a list of pixels in traversal order
// (counter-clockwise on screen around a region, starting at its first pixel in raster order), in the
// pre-order of the border tree with later-found siblings first. The mask is never written.
// Supports modes 0-3 and methods 1-2; other codes log a line and leave `contours` empty.
TESSELO_API void find_blob_contours(const uint8_t* mask, Contours& contours, int32_t width, int32_t height,
                                    int32_t stride, int32_t mode, int32_t method);

} // namespace TESSELO
