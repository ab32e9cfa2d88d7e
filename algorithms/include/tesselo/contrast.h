#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>
#include <vector>

namespace TESSELO {

// Contrast equalisation, edges and channel planes over ImageData. Source and destination have the same
// width and height; rows are read and written at each descriptor's stride unless a routine says otherwise.

// Contrast-limited adaptive histogram equalisation (Zuiderveld): a grid of tiles x tiles histograms (tiles
// below 3 become 2, above 16 become 16) of `bins` bins (0: 128), each clipped at clip_limit * tile area /
// bins (at least 1; no clipping when clip_limit <= 0), mapped to grey values and interpolated between tile
// centres. A one-channel image is equalised itself; an image of 3 or 4 channels has the V plane of its HSV
// form equalised and channels 0..2 of the destination rewritten from it (channel 3 copied). Other channel
// counts copy the source. The source is never changed.
TESSELO_API void clahe(const ImageData& src, ImageData& dst, int32_t tiles, int32_t bins, float clip_limit);

// Canny edges into a one-channel destination (255 edge, 0 elsewhere): grey plane (mode picks the order of a
// four-channel source), 5 x 5 binomial blur, Sobel gradients, |gx| + |gy| magnitude, suppression of
// non-maxima across the edge, double threshold and one raster pass of hysteresis. Logs
// "threshold2 must be large than threshold1!\n" and writes nothing when low >= high.
TESSELO_API void canny(const ImageData& src, ImageData& dst, int32_t low, int32_t high);

// Channel k of every source pixel to planes[k]: one contiguous one-channel plane (stride = width) of the
// source's size per source channel. Logs "input channels mismatch outputs!" when the counts differ and
// "outputs format error!" when a plane is not such a plane; nothing is written then.
TESSELO_API void split_channels(const ImageData& src, const std::vector<ImageData>& planes);

// Interleaves the k contiguous planes (k at most 4) into k bytes per destination pixel, rows at the
// destination's stride; the rest of each pixel and row is left alone. Not checked.
TESSELO_API void merge_channels(const std::vector<ImageData>& planes, ImageData& dst);

} // namespace TESSELO
