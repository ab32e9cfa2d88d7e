/*
 * Converts 8-bit pixels between colour layouts: three or four channels to grey, RGB to YCbCr and
 * back (packed or planar), four channels to three, and RGB to HSV and back. The grey, YCbCr and
 * channel-dropping functions reject empty sizes, then step through the image and hand each row to
 * a kernel. The HSV pair instead walks width x height pixels back to back and ignores the stride,
 * so padded images must be passed row by row. Forward HSV uses fixed-point reciprocals from a
 * table that is built once and then only read; the inverse works in floats.
 */
#include <tesselo/color.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace TESSELO {
namespace {

// Grey weights in units of 1/65536 (they sum to 65536).
constexpr uint32_t kGreyR = 19595;
constexpr uint32_t kGreyG = 38469;
constexpr uint32_t kGreyB = 7472;

// The row kernels below carry no restrict qualifiers: the compiler vectorises them behind a run-time
// overlap test and keeps the per-pixel loop for overlapping buffers, and both give the same bytes.

TESSELO_MULTI_TARGET
void grey3_row(const uint8_t* s, uint8_t* d, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        // The largest sum is 255 * 65536, which fits 32 bits and shifts down to exactly 255. The
        // shift truncates: red 100 alone gives 1959500 >> 16 = 29.
        d[x] =
            static_cast<uint8_t>((kGreyR * s[3 * x] + kGreyG * s[3 * x + 1] + kGreyB * s[3 * x + 2]) >> 16);
    }
}

// The weights of bytes 0 and 2 are parameters so that one kernel serves both channel orders; byte
// 3 is skipped.
TESSELO_MULTI_TARGET
void grey4_row(const uint8_t* s, uint8_t* d, int32_t width, uint32_t w0, uint32_t w2) {
    for (int32_t x = 0; x < width; ++x) {
        d[x] = static_cast<uint8_t>((w0 * s[4 * x] + kGreyG * s[4 * x + 1] + w2 * s[4 * x + 2]) >> 16);
    }
}

// Coefficients are in 1/1024 units, and 16896 is 16.5 * 1024: an offset of 16 plus a half for
// rounding. Black gives 16 and white 241041 >> 10 = 235, so no clamp is needed.
inline uint8_t luma(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint8_t>((263 * r + 516 * g + 100 * b + 16896) >> 10);
}
// The coefficients sum to zero, so any grey gives 131584 >> 10 = 128. The extremes are 16 (yellow)
// and 240 (pure blue), which fit a byte unclamped.
inline uint8_t chroma_blue(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint8_t>((-152 * r - 298 * g + 450 * b + 131584) >> 10);
}
inline uint8_t chroma_red(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint8_t>((450 * r - 377 * g - 73 * b + 131585) >> 10);
}

TESSELO_MULTI_TARGET
void ycbcr_planar_row(const uint8_t* s, uint8_t* y_plane, uint8_t* cb_plane, uint8_t* cr_plane,
                      int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        const int32_t r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
        y_plane[x] = luma(r, g, b);
        cb_plane[x] = chroma_blue(r, g, b);
        cr_plane[x] = chroma_red(r, g, b);
    }
}

TESSELO_MULTI_TARGET
void ycbcr_packed_row(const uint8_t* s, uint8_t* d, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        // The three inputs are copied before the first store, so a pixel may be overwritten by its
        // own result.
        const int32_t r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
        d[3 * x] = luma(r, g, b);
        d[3 * x + 1] = chroma_blue(r, g, b);
        d[3 * x + 2] = chroma_red(r, g, b);
    }
}

inline uint8_t clamp_byte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// One pixel of the inverse; the shifts are arithmetic (toward minus infinity) before the clamp.
inline void rgb_from_ycbcr(int32_t y, int32_t cb, int32_t cr, uint8_t* d) {
    // The constants fold in the offsets of 16 and 128 and the rounding. For y = 235, cr = 128 this
    // is 261513 >> 10 = 255. The clamp matters because bytes outside the nominal range overshoot:
    // y = 0, cr = 128 gives -19.
    d[0] = clamp_byte((1192 * y + 1634 * cr - 227759) >> 10);
    d[1] = clamp_byte((1192 * y - 401 * cb - 832 * cr + 139341) >> 10);
    d[2] = clamp_byte((1192 * y + 2066 * cb - 282967) >> 10);
}

TESSELO_MULTI_TARGET
void rgb_from_planes_row(const uint8_t* y_plane, const uint8_t* cb_plane, const uint8_t* cr_plane, uint8_t* d,
                         int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        rgb_from_ycbcr(y_plane[x], cb_plane[x], cr_plane[x], d + 3 * x);
    }
}

TESSELO_MULTI_TARGET
void rgb_from_packed_row(const uint8_t* s, uint8_t* d, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        rgb_from_ycbcr(s[3 * x], s[3 * x + 1], s[3 * x + 2], d + 3 * x);
    }
}

TESSELO_MULTI_TARGET
void c4_to_c3_row(const uint8_t* s, uint8_t* d, int32_t width, int32_t first, int32_t third) {
    for (int32_t x = 0; x < width; ++x) {
        d[3 * x] = s[4 * x + first];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x + third];
    }
}

// Reciprocals in 12 fractional bits, so that the per-pixel work needs no division. Entry 0 is 0.
struct HsvDivisionTables {
    std::array<int32_t, 256> saturation{};
    std::array<int32_t, 256> hue{};

    HsvDivisionTables() {
        // Leaving entry 0 at zero lets black (v = 0) and greys (diff = 0) come out with zero
        // saturation and hue, without a branch in the pixel loop.
        for (int i = 1; i < 256; ++i) {
            saturation[i] = static_cast<int32_t>(1044480.0 / i);     // 255 << 12
            hue[i] = static_cast<int32_t>(256.0 * 4096.0 / 6.0 / i); // a sixth of the circle
        }
    }
};

// Built on the first call; the static's initialisation guard makes concurrent first calls wait for it.
const HsvDivisionTables& hsv_tables() {
    static const HsvDivisionTables tables;
    return tables;
}

// Rows of the list {v, p, q, t} that give B, G and R (in that order) for each sixth of the hue circle.
constexpr int kSectorData[6][3] = {{1, 3, 0}, {1, 0, 2}, {3, 0, 1}, {0, 2, 1}, {0, 1, 3}, {2, 1, 0}};

// Truncates instead of rounding, so 0.999 becomes 254. Values are expected in 0..1.
inline uint8_t unit_to_byte(float value) {
    return static_cast<uint8_t>(static_cast<int32_t>(value * 255.0f));
}

} // namespace

void rgb2gray(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
              int32_t dst_stride) {
    if (width < 1 || height < 1) {
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        // Widening to ptrdiff_t before the multiplication keeps the offset of tall or wide images
        // from overflowing 32 bits.
        grey3_row(src + static_cast<ptrdiff_t>(y) * src_stride, dst + static_cast<ptrdiff_t>(y) * dst_stride,
                  width);
    }
}

void rgba2gray(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
               int32_t dst_stride, int32_t order) {
    if (width < 1 || height < 1) {
        return;
    }
    // A nonzero order means blue comes first, so the outer two weights trade places; green stays
    // in the middle.
    const uint32_t w0 = order != 0 ? kGreyB : kGreyR;
    const uint32_t w2 = order != 0 ? kGreyR : kGreyB;
    for (int32_t y = 0; y < height; ++y) {
        grey4_row(src + static_cast<ptrdiff_t>(y) * src_stride, dst + static_cast<ptrdiff_t>(y) * dst_stride,
                  width, w0, w2);
    }
}

void rgb_to_ycbcr(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                  bool planar) {
    if (width < 1 || height < 1) {
        return;
    }
    // Computed after the size check, since a negative width would turn into a huge size_t. Planes
    // are stored without padding: for 4 x 2 pixels they start at 0, 8 and 16.
    const size_t plane = static_cast<size_t>(width) * height;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * src_stride;
        const size_t offset = static_cast<size_t>(y) * width;
        if (planar) {
            ycbcr_planar_row(s, dst + offset, dst + plane + offset, dst + 2 * plane + offset, width);
        } else {
            ycbcr_packed_row(s, dst + 3 * offset, width);
        }
    }
}

void ycbcr_to_rgb(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                  bool planar) {
    if (width < 1 || height < 1) {
        return;
    }
    const size_t plane = static_cast<size_t>(width) * height;
    for (int32_t y = 0; y < height; ++y) {
        const size_t offset = static_cast<size_t>(y) * width;
        if (planar) {
            // Planar input is read as tightly packed planes, so src_stride has no effect here; it
            // applies to packed input only.
            rgb_from_planes_row(src + offset, src + plane + offset, src + 2 * plane + offset,
                                dst + 3 * offset, width);
        } else {
            rgb_from_packed_row(src + static_cast<ptrdiff_t>(y) * src_stride, dst + 3 * offset, width);
        }
    }
}

void convert_c4_to_c3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                      int32_t dst_stride, int32_t swap) {
    if (width < 1 || height < 1) {
        return;
    }
    // The third index is 2 - first, so the pair is 0, 2 for a plain copy and 2, 0 for a swap.
    const int32_t first = swap != 0 ? 2 : 0;
    for (int32_t y = 0; y < height; ++y) {
        c4_to_c3_row(src + static_cast<ptrdiff_t>(y) * src_stride,
                     dst + static_cast<ptrdiff_t>(y) * dst_stride, width, first, 2 - first);
    }
}

void rgba2hsv(const ImageData& in, ImageData& out) {
    if (in.width < 1 || in.height < 1) {
        return;
    }
    const HsvDivisionTables& tables = hsv_tables();
    const size_t count = static_cast<size_t>(in.width) * in.height;
    const size_t step = static_cast<size_t>(in.channels);
    const uint8_t* s = in.data;
    uint8_t* d = out.data;
    for (size_t i = 0; i < count; ++i, s += step, d += 3) {
        const int32_t r = s[0], g = s[1], b = s[2];
        const int32_t v = std::max({r, g, b});
        const int32_t diff = v - std::min({r, g, b});
        // Red wins ties, then green.
        const int32_t numerator = v == r ? g - b : v == g ? b - r + 2 * diff : r - g + 4 * diff;
        // The numerator is negative when red is largest and blue exceeds green; the byte cast then
        // wraps it round the hue circle. Magenta (255, 0, 255) gives -255 * 685, which rounds to
        // -43 and is stored as 213.
        d[0] = static_cast<uint8_t>((numerator * tables.hue[diff] + 2048) >> 12);
        // Adding 2048, half of 1 << 12, rounds to nearest. With diff = v = 255 the result is
        // exactly 255.
        d[1] = static_cast<uint8_t>((diff * tables.saturation[v] + 2048) >> 12);
        d[2] = static_cast<uint8_t>(v);
    }
}

void hsv2rgb(const ImageData& in, ImageData& out) {
    if (in.width < 1 || in.height < 1) {
        return;
    }
    constexpr float kUnit = 0.003921569f; // 1 / 255
    const size_t count = static_cast<size_t>(in.width) * in.height;
    const uint8_t* s = in.data;
    uint8_t* d = out.data;
    for (size_t i = 0; i < count; ++i, s += 3, d += 3) {
        const float sat = static_cast<float>(s[1]) * kUnit;
        const float v = static_cast<float>(s[2]) * kUnit;
        // Only a saturation byte of 0 gives exactly 0.0f. Hue has no meaning there, so the pixel
        // becomes a plain grey.
        if (sat == 0.0f) {
            d[0] = d[1] = d[2] = unit_to_byte(v);
            continue;
        }
        // Hue byte 255 maps to about 5.977, so the sector index stays within the six rows of
        // kSectorData.
        const float h = std::fmod(static_cast<float>(s[0]) * 0.0234375f, 6.0f); // 6 / 256
        const float floor_h = std::floor(h);
        int sector = static_cast<int>(floor_h);
        float f = h - floor_h;
        if (sector < 0 || sector > 5) {
            sector = 0;
            f = 0.0f;
        }
        // In order: v, v(1 - sat), v(1 - f * sat) and v(1 - (1 - f) * sat). The second falling and
        // the last rising with f make the colour continuous across sector borders.
        const float values[4] = {v, std::fma(-sat, v, v), std::fma(-(f * sat), v, v),
                                 std::fma(std::fma(f, sat, -sat), v, v)};
        const int* row = kSectorData[sector];
        // The table rows are in B, G, R order, so they are read backwards to write R first. Sector
        // 0 gives R = v, G = t, B = p.
        d[0] = unit_to_byte(values[row[2]]);
        d[1] = unit_to_byte(values[row[1]]);
        d[2] = unit_to_byte(values[row[0]]);
    }
}

} // namespace TESSELO
