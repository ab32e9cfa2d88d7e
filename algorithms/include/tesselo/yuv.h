#pragma once

#include <tesselo/export.h>

#include <libyuv/rotate.h>
#include <libyuv/scale.h>

#include <cstddef>
#include <cstdint>

// Wrappers over libyuv's frame conversion, copy, mirror, crop, rotation and scaling. Each takes the
// planes, strides (bytes) and sizes (pixels) of the libyuv operation it calls and returns its result:
// 0 on success, non-zero (usually -1) for arguments it rejects. ARGB is libyuv's: bytes B, G, R, A
// in memory. I420 chroma planes are (width + 1) / 2 by (height + 1) / 2.
namespace TESSELO {

using libyuv::FilterMode;
using libyuv::RotationMode;

TESSELO_API int convert_i420_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                                  int src_stride_u, const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb,
                                  int dst_stride_argb, int width, int height);

// YV12 stores the V plane before the U plane; the planes are passed in that order.
TESSELO_API int convert_yv12_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_v,
                                  int src_stride_v, const uint8_t* src_u, int src_stride_u, uint8_t* dst_argb,
                                  int dst_stride_argb, int width, int height);

TESSELO_API int convert_nv12_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
                                  int src_stride_uv, uint8_t* dst_argb, int dst_stride_argb, int width,
                                  int height);

TESSELO_API int convert_nv21_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu,
                                  int src_stride_vu, uint8_t* dst_argb, int dst_stride_argb, int width,
                                  int height);

TESSELO_API int convert_nv12_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
                                  int src_stride_uv, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                                  int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width, int height);

TESSELO_API int convert_nv21_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu,
                                  int src_stride_vu, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                                  int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width, int height);

TESSELO_API int copy_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                          const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
                          uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                          int height);

// Left-right mirror.
TESSELO_API int mirror_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                            const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
                            uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                            int height);

// Cuts crop_width x crop_height pixels at (crop_x, crop_y) out of a contiguous ARGB frame of
// src_width x src_height (src_size bytes), then rotates them. A crop rectangle outside the frame, or a
// frame larger than src_size, is rejected with -1 before anything is read.
TESSELO_API int crop_argb(const uint8_t* src_argb, size_t src_size, uint8_t* dst_argb, int dst_stride_argb,
                          int crop_x, int crop_y, int src_width, int src_height, int crop_width,
                          int crop_height, RotationMode mode);

// Rotations by 90 or 270 swap the destination's width and height.
TESSELO_API int rotate_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                            const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
                            uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                            int height, RotationMode mode);

// NV12 in, rotated I420 out.
TESSELO_API int rotate_nv12(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv, int src_stride_uv,
                            uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                            uint8_t* dst_v, int dst_stride_v, int width, int height, RotationMode mode);

// NV21 in, rotated I420 out.
TESSELO_API int rotate_nv21(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu, int src_stride_vu,
                            uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                            uint8_t* dst_v, int dst_stride_v, int width, int height, RotationMode mode);

TESSELO_API int rotate_argb(const uint8_t* src_argb, int src_stride_argb, uint8_t* dst_argb,
                            int dst_stride_argb, int src_width, int src_height, RotationMode mode);

TESSELO_API int scale_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                           const uint8_t* src_v, int src_stride_v, int src_width, int src_height,
                           uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                           int dst_stride_v, int dst_width, int dst_height, FilterMode filtering);

TESSELO_API int scale_argb(const uint8_t* src_argb, int src_stride_argb, int src_width, int src_height,
                           uint8_t* dst_argb, int dst_stride_argb, int dst_width, int dst_height,
                           FilterMode filtering);

} // namespace TESSELO
