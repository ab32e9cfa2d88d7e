#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

namespace TESSELO {

// Marks with 255 in `mask` the 4-connected region around `seed` whose RGB (channel 3 ignored) stays within
// `tolerance` of the seed's own colour and whose distance from the seed is at most `radius` (no limit when
// radius < 1). `image` has 4 channels; `mask` has 1 channel, the image's size and contiguous rows; its
// pixels are read and written, and non-zero ones are barriers that are never crossed or changed.
// Returns the number of pixels filled and stores their bounding box in `bounds`; returns 0 after a logged
// line (bad channels, sizes, seed, tolerance, or a side of 65536 or more) leaving mask and bounds alone,
// or 0 with bounds (0, 0, 0, 0) when the seed is already set in the mask.
TESSELO_API int32_t flood_fill(const ImageData& image, const ImageData& mask, Point seed, Rect& bounds,
                               int32_t radius, int32_t tolerance);

} // namespace TESSELO
