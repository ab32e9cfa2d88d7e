#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

namespace TESSELO {

// Per-pixel conversions between 8-bit colour layouts. Three-channel pixels are R, G, B (byte 0 = R) unless
// an order flag says otherwise; a fourth byte is ignored. Strides count bytes; a side without a stride
// argument is contiguous. Nothing is checked: a width or height below 1 writes nothing, and the caller
// provides buffers of the sizes the layouts imply. Flags are tested against 0.

// grey = (19595 R + 38469 G + 7472 B) >> 16.
TESSELO_API void rgb2gray(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                          int32_t dst_stride);

// The same weights on four-byte pixels; a non-zero order flag reads bytes 0, 1, 2 as B, G, R.
TESSELO_API void rgba2gray(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                           int32_t src_stride, int32_t dst_stride, int32_t order);

// Studio-range BT.601 YCbCr (Y 16..235, Cb and Cr 16..240), 10 fractional bits. The destination is
// contiguous: three planes Y, Cb, Cr when planar, else interleaved Y, Cb, Cr.
TESSELO_API void rgb_to_ycbcr(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                              int32_t src_stride, bool planar);

// The inverse, saturating to 0..255, into contiguous RGB. A planar source is three contiguous planes and
// src_stride is not used; an interleaved source advances rows by src_stride.
TESSELO_API void ycbcr_to_rgb(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                              int32_t src_stride, bool planar);

// Four-byte to three-byte pixels: bytes 0, 1, 2, or 2, 1, 0 with a non-zero swap flag.
TESSELO_API void convert_c4_to_c3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                  int32_t src_stride, int32_t dst_stride, int32_t swap);

// HSV with the hue on a circle of 256 steps (0 red, about 85 green, about 171 blue), S and V 0..255.
// Reads in.width x in.height pixels in.channels bytes apart from in.data, ignoring the stride (the input
// must be contiguous and have at least 3 channels); writes 3 contiguous bytes per pixel to out.data.
// Integer division tables, built once per process on the first call (safe from any thread).
TESSELO_API void rgba2hsv(const ImageData& in, ImageData& out);

// The inverse in single precision, truncating: in and out are contiguous with 3 bytes per pixel.
TESSELO_API void hsv2rgb(const ImageData& in, ImageData& out);

} // namespace TESSELO
