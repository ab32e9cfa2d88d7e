#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

// Bilinear resampling of 8-bit interleaved images through a 2-D transform, and crop alignment built on it.
//
// The matrix handed to a warp maps source to destination (layouts as in transform.h); the warp inverts it
// and samples the source at the inverse image of each destination pixel's integer coordinates, in 1/1024
// pixel fixed point, interpolating each channel as
//   top = (a00 (1024 - fx) + a01 fx) >> 5, bottom likewise, value = (top (1024 - fy) + bottom fy) >> 15.
//
// Border type kBorderTransparent writes a destination pixel only when its sample lies strictly inside the
// source (all four neighbours inside) and leaves the others alone. Any other type is a constant border:
// neighbours outside the source take the border colour, and samples farther out write it. The colour is the
// low byte of border_value for one channel, and bits 8k..8k+7 for channel k of four.
//
// Source and destination must not overlap. Every width and height must be below 32768: a larger image is
// refused with "image size must be below 32768!\n" and nothing is written. A destination width or height
// below 1 writes nothing. Other arguments are not checked.
namespace TESSELO {

inline constexpr int32_t kBorderTransparent = -233;

TESSELO_API void warpaffine_bilinear_c1(const uint8_t* src, int32_t src_width, int32_t src_height,
                                        int32_t src_stride, uint8_t* dst, int32_t dst_width,
                                        int32_t dst_height, int32_t dst_stride, const float* matrix,
                                        int32_t border_type, uint32_t border_value);

TESSELO_API void warpaffine_bilinear_c4(const uint8_t* src, int32_t src_width, int32_t src_height,
                                        int32_t src_stride, uint8_t* dst, int32_t dst_width,
                                        int32_t dst_height, int32_t dst_stride, const float* matrix,
                                        int32_t border_type, uint32_t border_value);

// A singular matrix gives non-finite sample positions, which count as far outside.
TESSELO_API void warpperspective_bilinear_c4(const uint8_t* src, int32_t src_width, int32_t src_height,
                                             int32_t src_stride, uint8_t* dst, int32_t dst_width,
                                             int32_t dst_height, int32_t dst_stride, const float* matrix,
                                             int32_t border_type, uint32_t border_value);

// Cuts an upright crop out of a four-channel image so that the n landmarks `image_points` land as near as a
// similarity allows on `template_points` (positions in the crop). Every crop pixel is written; parts outside
// the image become 0. `inverse` receives the crop-to-image matrix (zeros when the fit is singular).
// Returns 0, or -1 with nothing written when a side is too large for the warp (its message is logged).
TESSELO_API int32_t align_crop_img(const ImageData& image, const float* template_points,
                                   const float* image_points, int32_t n, const ImageData& crop,
                                   float* inverse);

// Pastes a processed four-channel crop back into `full` through the crop-to-image matrix, feathering the
// crop's edge over about 1.5 % of its size, into `out` (the full image's geometry, its own buffer). Pixels
// outside the crop's footprint are copies of `full`. Returns 0, or -1 after
// "input size must be same as output size!" when full and out differ in size, channels or stride (out is
// then untouched), after the warp's size message (nothing written), or after the blur's memory message.
TESSELO_API int32_t align_back_img(const ImageData& crop, const ImageData& full, const float* crop_to_image,
                                   const ImageData& out);

} // namespace TESSELO
