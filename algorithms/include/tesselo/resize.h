#pragma once

#include <tesselo/export.h>

#include <cstdint>

// Resizing of packed, interleaved buffers owned by the caller.
//
// Every routine takes: source pixels, destination pixels, source width, source height, source stride,
// destination width, destination height, destination stride. Strides count bytes, except in
// resize_bilinear_c1_float where they count floats. Bytes between the end of a written row and the next
// destination row are left untouched; a destination width or height of 0 writes nothing.
//
// Arguments are not checked. The caller provides non-overlapping buffers of height x stride elements and
// strides of at least width x channels. A source of 0 columns or rows writes nothing; a 1-pixel-wide or
// 1-pixel-high source repeats its only column or row.
//
// Source coordinates follow pixel centres: s = (d + 0.5) * S / D - 0.5 on each axis. Fixed-point weights
// are in units of 1/2048 and nothing is rounded up, so bilinear results can sit one level below the exact
// interpolation.
namespace TESSELO {

TESSELO_API void resize_bilinear_c1(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                                    int32_t src_stride, int32_t dst_width, int32_t dst_height,
                                    int32_t dst_stride);

TESSELO_API void resize_bilinear_c3(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                                    int32_t src_stride, int32_t dst_width, int32_t dst_height,
                                    int32_t dst_stride);

// mode 1 writes the output channels in the input order 2, 1, 0, 3; any other mode keeps 0, 1, 2, 3.
TESSELO_API void resize_bilinear_c4(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                                    int32_t src_stride, int32_t dst_width, int32_t dst_height,
                                    int32_t dst_stride, int mode);

// Reads four-channel pixels and writes three: the fourth channel is dropped. mode 1 writes the input
// channels 2, 1, 0; any other mode 0, 1, 2.
TESSELO_API void resize_bilinear_c4_to_c3(const uint8_t* src, uint8_t* dst, int32_t src_width,
                                          int32_t src_height, int32_t src_stride, int32_t dst_width,
                                          int32_t dst_height, int32_t dst_stride, int mode);

// Float weights and results; no rounding, no clamping. Strides in floats.
TESSELO_API void resize_bilinear_c1_float(const float* src, float* dst, int32_t src_width, int32_t src_height,
                                          int32_t src_stride, int32_t dst_width, int32_t dst_height,
                                          int32_t dst_stride);

// Cubic convolution with A = +0.75; results saturate to 0..255.
TESSELO_API void resize_bicubic_c1(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                                   int32_t src_stride, int32_t dst_width, int32_t dst_height,
                                   int32_t dst_stride);

TESSELO_API void resize_bicubic_c3(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                                   int32_t src_stride, int32_t dst_width, int32_t dst_height,
                                   int32_t dst_stride);

TESSELO_API void resize_nn_c1(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                              int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride);

TESSELO_API void resize_nn_c3(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                              int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride);

} // namespace TESSELO
