/*
 * Forwards planar YUV and ARGB frame operations to libyuv: colour conversion, plane copying,
 * mirroring, cropping, rotation and scaling. The functions keep no state and allocate nothing
 * themselves, so they can be called in any order and callers supply destination buffers large
 * enough for the result. Strides are in bytes, and the int returned is libyuv's own status, 0 on
 * success and nonzero on failure. Only crop_argb checks its arguments before forwarding; the
 * others leave validation to libyuv.
 */
#include <tesselo/yuv.h>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>
#include <libyuv/scale_argb.h>
#include <libyuv/video_common.h>

#include <cstdlib>

namespace TESSELO {

// Chroma is subsampled by two in both directions with odd sizes rounded up, so a 5x5 frame needs
// 3x3 U and V planes. A negative height makes libyuv write the image upside down. ARGB names the
// little-endian 32-bit word, so the bytes in memory run B, G, R, A.
int convert_i420_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                      const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
                      int width, int height) {
    return libyuv::I420ToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                              dst_stride_argb, width, height);
}

// Takes V before U, unlike convert_i420_argb. All four plane arguments have the same types, so the
// compiler won't notice swapped planes; the result would just have wrong colours.
int convert_yv12_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_v, int src_stride_v,
                      const uint8_t* src_u, int src_stride_u, uint8_t* dst_argb, int dst_stride_argb,
                      int width, int height) {
    // YV12 is I420 with the chroma planes stored the other way round.
    return libyuv::I420ToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                              dst_stride_argb, width, height);
}

// U and V share one plane as byte pairs with U first, so a chroma row for width 5 holds 3 pairs, 6
// bytes, and src_stride_uv must cover that.
int convert_nv12_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv, int src_stride_uv,
                      uint8_t* dst_argb, int dst_stride_argb, int width, int height) {
    return libyuv::NV12ToARGB(src_y, src_stride_y, src_uv, src_stride_uv, dst_argb, dst_stride_argb, width,
                              height);
}

int convert_nv21_argb(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu, int src_stride_vu,
                      uint8_t* dst_argb, int dst_stride_argb, int width, int height) {
    return libyuv::NV21ToARGB(src_y, src_stride_y, src_vu, src_stride_vu, dst_argb, dst_stride_argb, width,
                              height);
}

// Splits the interleaved chroma into separate planes without resampling; each destination chroma
// row is half the luma width, rounded up.
int convert_nv12_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv, int src_stride_uv,
                      uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                      int dst_stride_v, int width, int height) {
    return libyuv::NV12ToI420(src_y, src_stride_y, src_uv, src_stride_uv, dst_y, dst_stride_y, dst_u,
                              dst_stride_u, dst_v, dst_stride_v, width, height);
}

// The first byte of each chroma pair goes to dst_v and the second to dst_u, so the output is
// ordinary I420 that the other I420 functions accept.
int convert_nv21_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu, int src_stride_vu,
                      uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                      int dst_stride_v, int width, int height) {
    return libyuv::NV21ToI420(src_y, src_stride_y, src_vu, src_stride_vu, dst_y, dst_stride_y, dst_u,
                              dst_stride_u, dst_v, dst_stride_v, width, height);
}

int copy_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
              const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
              int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width, int height) {
    return libyuv::I420Copy(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                            dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height);
}

// Flips left to right, reversing each row in all three planes so that chroma stays aligned with
// luma.
int mirror_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width, int height) {
    return libyuv::I420Mirror(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                              dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height);
}

// There is no source stride parameter: rows are taken as tightly packed, src_width * 4 bytes each,
// so a padded frame would come out skewed. The crop size is given before rotation; a 100x50 crop
// turned by 90 degrees writes 50x100 pixels, and dst_stride_argb must fit the 50-pixel rows.
int crop_argb(const uint8_t* src_argb, size_t src_size, uint8_t* dst_argb, int dst_stride_argb, int crop_x,
              int crop_y, int src_width, int src_height, int crop_width, int crop_height, RotationMode mode) {
    // libyuv trusts the crop rectangle and does not look at the sample size for ARGB; check both here so
    // a bad rectangle cannot read outside the frame.
    const long long frame_height = std::llabs(static_cast<long long>(src_height));
    // A negative src_height means a flipped image, so limits use its magnitude, widened first
    // because INT_MIN has no positive int. Sums are widened too: in a 640-wide frame, crop_x 600
    // with crop_width 41 gives 641 and is rejected. The size product peaks at (2^31 - 1) * 2^31 *
    // 4, which still fits in 64 unsigned bits; a 640x480 frame needs 1,228,800 bytes.
    if (src_argb == nullptr || src_width <= 0 || frame_height == 0 || crop_x < 0 || crop_y < 0 ||
        crop_width <= 0 || crop_height <= 0 || static_cast<long long>(crop_x) + crop_width > src_width ||
        crop_y + static_cast<long long>(crop_height) > frame_height ||
        static_cast<unsigned long long>(src_width) * static_cast<unsigned long long>(frame_height) * 4u >
            src_size) {
        return -1;
    }
    return libyuv::ConvertToARGB(src_argb, src_size, dst_argb, dst_stride_argb, crop_x, crop_y, src_width,
                                 src_height, crop_width, crop_height, mode, libyuv::FOURCC_ARGB);
}

// Width and height describe the source. At 90 or 270 degrees they swap in the output, so 640x480
// becomes a 480x640 luma plane with 240x320 chroma planes, and the destination strides must suit
// those.
int rotate_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width, int height,
                RotationMode mode) {
    return libyuv::I420Rotate(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                              dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height, mode);
}

// The output is I420, not NV12: rotation and chroma splitting happen in one pass, so callers need
// three destination planes.
int rotate_nv12(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv, int src_stride_uv,
                uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                int dst_stride_v, int width, int height, RotationMode mode) {
    return libyuv::NV12ToI420Rotate(src_y, src_stride_y, src_uv, src_stride_uv, dst_y, dst_stride_y, dst_u,
                                    dst_stride_u, dst_v, dst_stride_v, width, height, mode);
}

int rotate_nv21(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu, int src_stride_vu,
                uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                int dst_stride_v, int width, int height, RotationMode mode) {
    // NV21 interleaves V before U: the NV12 rotation with its two chroma outputs exchanged.
    return libyuv::NV12ToI420Rotate(src_y, src_stride_y, src_vu, src_stride_vu, dst_y, dst_stride_y, dst_v,
                                    dst_stride_v, dst_u, dst_stride_u, width, height, mode);
}

// As with the planar rotations, a quarter turn exchanges the destination's width and height, so
// the stride must hold src_height * 4 bytes per row.
int rotate_argb(const uint8_t* src_argb, int src_stride_argb, uint8_t* dst_argb, int dst_stride_argb,
                int src_width, int src_height, RotationMode mode) {
    return libyuv::ARGBRotate(src_argb, src_stride_argb, dst_argb, dst_stride_argb, src_width, src_height,
                              mode);
}

// Each plane is scaled separately, with chroma sizes derived from the luma sizes by halving and
// rounding up: a 101-pixel-wide target needs 51-byte chroma rows.
int scale_i420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, int src_width, int src_height, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
               int dst_width, int dst_height, FilterMode filtering) {
    return libyuv::I420Scale(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, src_width,
                             src_height, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v,
                             dst_width, dst_height, filtering);
}

int scale_argb(const uint8_t* src_argb, int src_stride_argb, int src_width, int src_height, uint8_t* dst_argb,
               int dst_stride_argb, int dst_width, int dst_height, FilterMode filtering) {
    return libyuv::ARGBScale(src_argb, src_stride_argb, src_width, src_height, dst_argb, dst_stride_argb,
                             dst_width, dst_height, filtering);
}

} // namespace TESSELO
