#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

namespace TESSELO {

// The guided image filter (He, Sun and Tang), with the subsampling of its fast variant: the output is, in
// every (2 radius + 1)^2 window, the least-squares linear function of the guide that best fits the source.
// Bytes are filtered as floats in [0, 1]; eps regularises the guide's variance (in that range squared; above
// 0 for flat regions to be defined). With scale != 1 the window statistics are computed on planes resized
// by `scale` (and radius trunc(radius * scale + 0.5)); only the final linear combination runs at full size.
//
// Sources of 1 to 4 channels: a one-channel image is filtered as it is; with more channels, channels 0..2
// are filtered and a fourth (alpha) is copied byte for byte. src and dst must agree in width, height and
// channels. One-channel images (and one-channel guides) must be contiguous (stride = width); wider images
// may have padded rows. A multi-channel guide needs at least as many channels as are filtered, guide
// channel k serving source channel k; a one-channel guide serves every channel. Anything else, a negative
// radius, or a scale that leaves no pixel, logs "input and output mismatch!" and writes nothing.
TESSELO_API void guided_filter_general(const ImageData& src, const ImageData& guide, ImageData& dst,
                                       int32_t radius, float scale, float eps);

// The same with the source as its own guide.
TESSELO_API void guided_filter_self(const ImageData& src, ImageData& dst, int32_t radius, float scale,
                                    float eps);

} // namespace TESSELO
