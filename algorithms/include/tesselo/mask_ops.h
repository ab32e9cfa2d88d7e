#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>

// Routines on single-channel byte masks (0 background, 255 foreground). Planes are contiguous
// (row stride = width) unless a stride is passed. Arguments are not checked beyond what each routine says.
namespace TESSELO {

// dst = value (its low byte) where src > thresh, else 0. src and dst may be the same plane.
// Does nothing when width or height is below 1.
TESSELO_API void threshold(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t thresh,
                           int32_t value);

// Grey dilation: each pixel becomes the maximum of the (2 * radius + 1)-square window centred on it, the
// window cut to the plane. A plane narrower or lower than the window is copied unchanged. radius >= 0.
// src and dst may be the same plane.
TESSELO_API void filter_max(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius);

// Grey erosion: as filter_max with the minimum.
TESSELO_API void filter_min(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius);

// The same operation as filter_max.
TESSELO_API void dilate_mask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius);

// The same operation as filter_min.
TESSELO_API void erode_mask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius);

// Marks (255) the 4-connected boundary of a mask in dst, cleared first, and returns the number of marked
// pixels. Mode 1 marks background pixels (0) touching foreground (255): a ring just outside the mask; any
// other mode marks foreground pixels touching background: the mask's outline. Target pixels on the plane's
// frame are marked whatever their neighbours.
TESSELO_API int32_t get_mask_edge(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                  int32_t src_stride, int32_t dst_stride, int32_t mode);

// Bounding box of the pixels equal to the target (0 with mode 1, 255 otherwise), reading one byte per
// pixel at data + y * stride + x whatever the channel count. All four are -1 when no pixel matches.
TESSELO_API void get_mask_pos(const ImageData& mask, int32_t& left, int32_t& top, int32_t& right,
                              int32_t& bottom, int32_t mode);

} // namespace TESSELO
