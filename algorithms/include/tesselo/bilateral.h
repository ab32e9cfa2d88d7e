#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

namespace TESSELO {

// Edge-preserving smoothing of a contiguous image of 1 to 4 interleaved channels by a recursive
// (infinite-impulse-response) bilateral filter: rows, then columns, each a causal and an anti-causal
// recursion whose feedback weight shrinks where neighbouring pixels differ. The cost per pixel does not
// depend on the sigmas: sigma_spatial sets the feedback exp(-sqrt(2) / (255 * sigma_spatial)), sigma_range
// how fast colour differences (0..255) cut it. in and out must agree in width, height and channels (1..4)
// and both sigmas must be above 0; otherwise "input and output data mismatch!" is logged and out is left
// untouched. Stride and mode are not read. in and out may share a buffer; the column pass then measures
// colour differences on the row-filtered image.
TESSELO_API void bilateral_filter(const ImageData& in, ImageData& out, float sigma_spatial,
                                  float sigma_range);

} // namespace TESSELO
