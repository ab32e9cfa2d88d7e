// Bilinear warps in 1/1024-pixel fixed point. Sample positions are rounded half away from zero; the affine
// warps build two integer column tables per call and add a per-row term, so no floating point runs per
// pixel. Rows go in blocks of eight samples computed together: a block whose samples all lie strictly inside
// the source is interpolated with vector instructions, an affine block wholly beyond one edge is filled (or
// skipped), and the rest go pixel by pixel with border handling. All paths give the per-pixel result exactly.
#include <tesselo/warp.h>

#include <tesselo/box_filter.h>
#include <tesselo/log.h>
#include <tesselo/mask_ops.h>
#include <tesselo/transform.h>

#include "cpu_dispatch.h"
#include "gauss_boxes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TESSELO {
namespace {

constexpr int32_t kMaxSide = 32768;
constexpr int kBlock = 8;

// Fixed-point positions saturate at about +-2^20 pixels, far beyond the +-32768 clamp of the integer part, so
// huge or non-finite coordinates (a singular perspective matrix) stay defined and land outside the source.
// The bound leaves room for adding an affine row term to a column entry in 32 bits.
constexpr float kFixedLimit = 1073740800.0f; // 2^30 - 1024

// Rounds half away from zero, then saturates (a NaN goes to the negative bound).
int32_t round_fixed(float t) {
    float r = t >= 0.0f ? t + 0.5f : t - 0.5f;
    if (!(r >= -kFixedLimit)) {
        r = -kFixedLimit;
    }
    if (r > kFixedLimit) {
        r = kFixedLimit;
    }
    return static_cast<int32_t>(r);
}

struct Sample {
    int32_t sx; // integer source column, clamped to -32768..32767
    int32_t sy;
    int32_t fx; // fraction in 1/1024
    int32_t fy;
};

Sample split(int32_t sxf, int32_t syf) {
    return {std::clamp(sxf >> 10, -32768, 32767), std::clamp(syf >> 10, -32768, 32767), sxf & 1023,
            syf & 1023};
}

// The samples of eight consecutive destination pixels.
struct Block {
    alignas(16) int16_t sx[kBlock];
    alignas(16) int16_t sy[kBlock];
    alignas(16) int16_t fx[kBlock];
    alignas(16) int16_t fy[kBlock];

    Sample at(int i) const { return {sx[i], sy[i], fx[i], fy[i]}; }
    void set(int i, const Sample& s) {
        sx[i] = static_cast<int16_t>(s.sx);
        sy[i] = static_cast<int16_t>(s.sy);
        fx[i] = static_cast<int16_t>(s.fx);
        fy[i] = static_cast<int16_t>(s.fy);
    }
};

#if defined(__SSE2__)
// Splits eight fixed-point positions (two vectors of four) into integer parts, clamped to 16 bits by the
// saturating pack, and fractions.
inline void split_block(__m128i lo, __m128i hi, int16_t* integer, int16_t* fraction) {
    const __m128i mask = _mm_set1_epi32(1023);
    _mm_store_si128(reinterpret_cast<__m128i*>(integer),
                    _mm_packs_epi32(_mm_srai_epi32(lo, 10), _mm_srai_epi32(hi, 10)));
    _mm_store_si128(reinterpret_cast<__m128i*>(fraction),
                    _mm_packs_epi32(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask)));
}

// round_fixed on four lanes. Adding the half with the sign of t differs from the scalar test only for -0,
// where both give 0; max returns its second operand for a NaN, which sends it to the negative bound.
inline __m128i round_fixed4(__m128 t) {
    const __m128 sign = _mm_and_ps(t, _mm_set1_ps(-0.0f));
    __m128 r = _mm_add_ps(t, _mm_or_ps(sign, _mm_set1_ps(0.5f)));
    r = _mm_min_ps(_mm_max_ps(r, _mm_set1_ps(-kFixedLimit)), _mm_set1_ps(kFixedLimit));
    return _mm_cvttps_epi32(r);
}
#endif

void affine_block(const int32_t* ax, const int32_t* bx, int32_t x0, int32_t y0, Block& b) {
#if defined(__SSE2__)
    const __m128i vx = _mm_set1_epi32(x0), vy = _mm_set1_epi32(y0);
    auto load = [](const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    split_block(_mm_add_epi32(load(ax), vx), _mm_add_epi32(load(ax + 4), vx), b.sx, b.fx);
    split_block(_mm_add_epi32(load(bx), vy), _mm_add_epi32(load(bx + 4), vy), b.sy, b.fy);
#else
    for (int i = 0; i < kBlock; ++i) {
        b.set(i, split(ax[i] + x0, bx[i] + y0));
    }
#endif
}

// The inverse perspective matrix and its per-row terms.
struct PerspectiveRow {
    const float* inv;
    float ry;
    float rx;
    float rz;

    Sample at(int32_t x) const {
        const float fx = static_cast<float>(x);
        const float k = 1024.0f / (inv[6] * fx + ry);
        return split(round_fixed(k * (inv[0] * fx + rx)), round_fixed(k * (inv[3] * fx + rz)));
    }

    void block(int32_t x, Block& b) const {
#if defined(__SSE2__)
        const __m128 one = _mm_set1_ps(1024.0f);
        auto positions = [&](__m128 fx, __m128i& sxf, __m128i& syf) {
            const __m128 k =
                _mm_div_ps(one, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(inv[6]), fx), _mm_set1_ps(ry)));
            sxf =
                round_fixed4(_mm_mul_ps(k, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(inv[0]), fx), _mm_set1_ps(rx))));
            syf =
                round_fixed4(_mm_mul_ps(k, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(inv[3]), fx), _mm_set1_ps(rz))));
        };
        const float f = static_cast<float>(x);
        __m128i sx0, sy0, sx1, sy1;
        positions(_mm_setr_ps(f, f + 1, f + 2, f + 3), sx0, sy0);
        positions(_mm_setr_ps(f + 4, f + 5, f + 6, f + 7), sx1, sy1);
        split_block(sx0, sx1, b.sx, b.fx);
        split_block(sy0, sy1, b.sy, b.fy);
#else
        for (int i = 0; i < kBlock; ++i) {
            b.set(i, at(x + i));
        }
#endif
    }
};

struct Source {
    const uint8_t* data;
    int32_t width;
    int32_t height;
    std::ptrdiff_t stride;
    bool avx2 = false; // whether blocks inside the source may take the AVX2 kernel

    bool strictly_inside(const Sample& s) const {
        return s.sx >= 0 && s.sx < width - 1 && s.sy >= 0 && s.sy < height - 1;
    }
    // Within one pixel of the source: at least one neighbour is inside.
    bool touches(const Sample& s) const { return s.sx >= -1 && s.sx < width && s.sy >= -1 && s.sy < height; }
    bool has(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }

    bool strictly_inside(const Block& b) const {
#if defined(__SSE2__)
        auto load = [](const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i below = _mm_set1_epi16(-1);
        const __m128i sx = load(b.sx), sy = load(b.sy);
        const __m128i inside = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi16(sx, below),
                          _mm_cmplt_epi16(sx, _mm_set1_epi16(static_cast<int16_t>(width - 1)))),
            _mm_and_si128(_mm_cmpgt_epi16(sy, below),
                          _mm_cmplt_epi16(sy, _mm_set1_epi16(static_cast<int16_t>(height - 1)))));
        return _mm_movemask_epi8(inside) == 0xFFFF;
#else
        for (int i = 0; i < kBlock; ++i) {
            if (!strictly_inside(b.at(i))) {
                return false;
            }
        }
        return true;
#endif
    }
};

struct Border {
    bool transparent;
    std::array<uint8_t, 4> colour;
};

Border make_border(int32_t type, uint32_t value) {
    return {type == kBorderTransparent,
            {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
             static_cast<uint8_t>(value >> 24)}};
}

uint8_t blend(int32_t a00, int32_t a01, int32_t a10, int32_t a11, int32_t fx, int32_t fy) {
    const int32_t top = (a00 * (1024 - fx) + a01 * fx) >> 5;
    const int32_t bottom = (a10 * (1024 - fx) + a11 * fx) >> 5;
    return static_cast<uint8_t>((top * (1024 - fy) + bottom * fy) >> 15);
}

template <int C> void interpolate_inside(const Source& src, const Sample& s, uint8_t* out) {
    const uint8_t* p = src.data + s.sy * src.stride + s.sx * C;
    const uint8_t* q = p + src.stride;
    for (int c = 0; c < C; ++c) {
        out[c] = blend(p[c], p[C + c], q[c], q[C + c], s.fx, s.fy);
    }
}

// A sample on the source's edge: neighbours outside take the border colour.
template <int C>
void interpolate_edge(const Source& src, const Sample& s, const Border& border, uint8_t* out) {
    const uint8_t* n[4] = {};
    const int32_t xs[4] = {s.sx, s.sx + 1, s.sx, s.sx + 1};
    const int32_t ys[4] = {s.sy, s.sy, s.sy + 1, s.sy + 1};
    for (int i = 0; i < 4; ++i) {
        n[i] = src.has(xs[i], ys[i]) ? src.data + ys[i] * src.stride + xs[i] * C : border.colour.data();
    }
    for (int c = 0; c < C; ++c) {
        out[c] = blend(n[0][c], n[1][c], n[2][c], n[3][c], s.fx, s.fy);
    }
}

template <int C> void fill_border(const Border& border, uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        std::memcpy(out + i * C, border.colour.data(), C);
    }
}

template <int C> void warp_pixel(const Source& src, const Sample& s, const Border& border, uint8_t* out) {
    if (src.strictly_inside(s)) {
        interpolate_inside<C>(src, s, out);
    } else if (!border.transparent) {
        if (src.touches(s)) {
            interpolate_edge<C>(src, s, border, out);
        } else {
            std::memcpy(out, border.colour.data(), C);
        }
    }
}

// True when both samples lie beyond the same edge of the region that the border type can write from.
bool beyond_same_edge(const Source& src, const Border& border, const Sample& a, const Sample& b) {
    const int32_t low = border.transparent ? 0 : -1;
    const int32_t high_x = border.transparent ? src.width - 1 : src.width;
    const int32_t high_y = border.transparent ? src.height - 1 : src.height;
    return (a.sx < low && b.sx < low) || (a.sx >= high_x && b.sx >= high_x) || (a.sy < low && b.sy < low) ||
           (a.sy >= high_y && b.sy >= high_y);
}

#if defined(__SSE2__)
// Interleaves the first and second halves of eight 16-bit lanes: [a0 b0 a1 b1 a2 b2 a3 b3].
inline __m128i pair_halves(__m128i v) {
    return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
}

// Two four-channel pixels, both strictly inside, with the exact integer arithmetic of blend(). Each weight
// holds the 16-bit pair (1024 - f, f) of its pixel.
inline void interpolate_pair_c4(const uint8_t* p0, const uint8_t* p1, std::ptrdiff_t stride, int32_t wx0,
                                int32_t wx1, int32_t wy0, int32_t wy1, uint8_t* out) {
    auto load8 = [](const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi64(load8(p0), load8(p1));
    const __m128i bottom = _mm_unpacklo_epi64(load8(p0 + stride), load8(p1 + stride));
    const __m128i h0 = _mm_set1_epi32(wx0), h1 = _mm_set1_epi32(wx1);
    // Per channel: (left, right) times (1024 - fx, fx), shifted by 5; at most 8160, so 16 bits hold it.
    const __m128i t0 = _mm_srai_epi32(_mm_madd_epi16(pair_halves(_mm_unpacklo_epi8(top, zero)), h0), 5);
    const __m128i t1 = _mm_srai_epi32(_mm_madd_epi16(pair_halves(_mm_unpackhi_epi8(top, zero)), h1), 5);
    const __m128i b0 = _mm_srai_epi32(_mm_madd_epi16(pair_halves(_mm_unpacklo_epi8(bottom, zero)), h0), 5);
    const __m128i b1 = _mm_srai_epi32(_mm_madd_epi16(pair_halves(_mm_unpackhi_epi8(bottom, zero)), h1), 5);
    const __m128i v0 =
        _mm_srai_epi32(_mm_madd_epi16(pair_halves(_mm_packs_epi32(t0, b0)), _mm_set1_epi32(wy0)), 15);
    const __m128i v1 =
        _mm_srai_epi32(_mm_madd_epi16(pair_halves(_mm_packs_epi32(t1, b1)), _mm_set1_epi32(wy1)), 15);
    const __m128i words = _mm_packs_epi32(v0, v1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// The 16-bit weight pairs (1024 - f, f) of eight fractions.
inline void weight_pairs(const int16_t* fraction, int32_t* pairs) {
    const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(fraction));
    const __m128i g = _mm_sub_epi16(_mm_set1_epi16(1024), f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs), _mm_unpacklo_epi16(g, f));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + 4), _mm_unpackhi_epi16(g, f));
}
#endif

#if defined(__x86_64__)
// Interleaves the first and second halves of each 128-bit lane's eight 16-bit values.
TESSELO_AVX2 inline __m256i pair_halves_avx2(__m256i v) {
    return _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8));
}

// The two pixels side by side at each of four positions: lane 0 holds positions 0 and 1, lane 1 positions 2
// and 3, eight bytes each.
TESSELO_AVX2 inline __m256i neighbour_pairs(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2,
                                            const uint8_t* p3) {
    const auto load8 = [](const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(load8(p0), load8(p1))),
                                   _mm_unpacklo_epi64(load8(p2), load8(p3)), 1);
}

// (left, right) times (1024 - fx, fx) per channel, shifted by 5; at most 8160, so 16 bits hold it.
TESSELO_AVX2 inline __m256i across_pairs(__m256i words, __m256i weights) {
    return _mm256_srai_epi32(_mm256_madd_epi16(pair_halves_avx2(words), weights), 5);
}

// The 16-bit weight pairs (1024 - f, f) of eight fractions, one pixel per 32-bit lane.
TESSELO_AVX2 inline __m256i weight_pairs_avx2(const int16_t* fraction) {
    const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(fraction));
    const __m128i g = _mm_sub_epi16(_mm_set1_epi16(1024), f);
    return _mm256_setr_m128i(_mm_unpacklo_epi16(g, f), _mm_unpackhi_epi16(g, f));
}

// interpolate_pair_c4 on four pixels at once: the same integer steps, lane 0 taking the first two pixels
// and lane 1 the last two. top and bottom hold each pixel's two neighbours in the upper and the lower source
// row (eight bytes per pixel); wx and wy the 16-bit weight pairs (1024 - f, f) of the four pixels.
TESSELO_AVX2 inline void blend_quad_c4(__m256i top, __m256i bottom, __m256i wx, __m256i wy, uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    // Weights of pixels 0 and 2 (the even ones), and of 1 and 3, each repeated over its lane.
    const __m256i even = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i odd = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const __m256i hx0 = _mm256_permutevar8x32_epi32(wx, even), hx1 = _mm256_permutevar8x32_epi32(wx, odd);
    const __m256i hy0 = _mm256_permutevar8x32_epi32(wy, even), hy1 = _mm256_permutevar8x32_epi32(wy, odd);
    const __m256i t0 = across_pairs(_mm256_unpacklo_epi8(top, zero), hx0);
    const __m256i t1 = across_pairs(_mm256_unpackhi_epi8(top, zero), hx1);
    const __m256i b0 = across_pairs(_mm256_unpacklo_epi8(bottom, zero), hx0);
    const __m256i b1 = across_pairs(_mm256_unpackhi_epi8(bottom, zero), hx1);
    const __m256i v0 =
        _mm256_srai_epi32(_mm256_madd_epi16(pair_halves_avx2(_mm256_packs_epi32(t0, b0)), hy0), 15);
    const __m256i v1 =
        _mm256_srai_epi32(_mm256_madd_epi16(pair_halves_avx2(_mm256_packs_epi32(t1, b1)), hy1), 15);
    const __m256i words = _mm256_packs_epi32(v0, v1);              // lane: pixel 2i, then 2i + 1
    const __m256i bytes = _mm256_packus_epi16(words, words);       // low 8 bytes of each lane
    const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0x08); // quarters 0 and 2 first
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(ordered));
}

// Eight four-channel pixels whose first neighbours start at p[0..7]; weight pairs one pixel per lane.
TESSELO_AVX2 inline void blend_eight_c4(const uint8_t* const* p, std::ptrdiff_t stride, __m256i wx,
                                        __m256i wy, uint8_t* out) {
    const __m256i wx_high = _mm256_permute2x128_si256(wx, wx, 0x11);
    const __m256i wy_high = _mm256_permute2x128_si256(wy, wy, 0x11);
    for (int q = 0; q < 8; q += 4) {
        const uint8_t* const* n = p + q;
        const __m256i top = neighbour_pairs(n[0], n[1], n[2], n[3]);
        const __m256i bottom = neighbour_pairs(n[0] + stride, n[1] + stride, n[2] + stride, n[3] + stride);
        blend_quad_c4(top, bottom, q == 0 ? wx : wx_high, q == 0 ? wy : wy_high, out + 4 * q);
    }
}

// A four-channel block strictly inside the source, four pixels per step.
TESSELO_AVX2 void interpolate_block_c4_avx2(const uint8_t* data, std::ptrdiff_t stride, const int16_t* sx,
                                            const int16_t* sy, const int16_t* fx, const int16_t* fy,
                                            uint8_t* out) {
    const uint8_t* p[8];
    for (int i = 0; i < 8; ++i) {
        p[i] = data + sy[i] * stride + sx[i] * 4;
    }
    blend_eight_c4(p, stride, weight_pairs_avx2(fx), weight_pairs_avx2(fy), out);
}

// An affine four-channel block straight from the column tables, kept in registers: returns false, having
// written nothing, unless all eight samples lie strictly inside the source. The integer parts are not
// clamped to 16 bits as in split(), which changes no inside test (every side is below 32768).
TESSELO_AVX2 bool affine_block_c4_avx2(const int32_t* ax, const int32_t* bx, int32_t x0, int32_t y0,
                                       const uint8_t* data, int32_t width, int32_t height,
                                       std::ptrdiff_t stride, uint8_t* out) {
    const __m256i sxf =
        _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ax)), _mm256_set1_epi32(x0));
    const __m256i syf =
        _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bx)), _mm256_set1_epi32(y0));
    const __m256i sx = _mm256_srai_epi32(sxf, 10), sy = _mm256_srai_epi32(syf, 10);
    const __m256i below = _mm256_set1_epi32(-1);
    const __m256i inside = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(sx, below), _mm256_cmpgt_epi32(_mm256_set1_epi32(width - 1), sx)),
        _mm256_and_si256(_mm256_cmpgt_epi32(sy, below),
                         _mm256_cmpgt_epi32(_mm256_set1_epi32(height - 1), sy)));
    if (_mm256_movemask_epi8(inside) != -1) {
        return false;
    }
    const __m256i mask = _mm256_set1_epi32(1023), one = _mm256_set1_epi32(1024);
    const __m256i fx = _mm256_and_si256(sxf, mask), fy = _mm256_and_si256(syf, mask);
    const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(one, fx), _mm256_slli_epi32(fx, 16));
    const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(one, fy), _mm256_slli_epi32(fy, 16));
    const uint8_t* p[8];
    if (stride > 0 && stride <= INT32_MAX / height) {
        // Every offset into the source fits in 32 bits.
        alignas(32) int32_t offset[8];
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(offset),
            _mm256_add_epi32(_mm256_mullo_epi32(sy, _mm256_set1_epi32(static_cast<int32_t>(stride))),
                             _mm256_slli_epi32(sx, 2)));
        for (int i = 0; i < 8; ++i) {
            p[i] = data + offset[i];
        }
    } else {
        alignas(32) int32_t column[8], row[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(column), sx);
        _mm256_store_si256(reinterpret_cast<__m256i*>(row), sy);
        for (int i = 0; i < 8; ++i) {
            p[i] = data + row[i] * stride + column[i] * 4;
        }
    }
    blend_eight_c4(p, stride, wx, wy, out);
    return true;
}
#endif

// A block whose samples all lie strictly inside the source.
template <int C> void interpolate_block(const Source& src, const Block& b, uint8_t* out) {
#if defined(__x86_64__)
    if constexpr (C == 4) {
        if (src.avx2) {
            interpolate_block_c4_avx2(src.data, src.stride, b.sx, b.sy, b.fx, b.fy, out);
            return;
        }
    }
#endif
#if defined(__SSE2__)
    if constexpr (C == 4) {
        int32_t wx[kBlock], wy[kBlock];
        weight_pairs(b.fx, wx);
        weight_pairs(b.fy, wy);
        for (int i = 0; i < kBlock; i += 2) {
            const uint8_t* p0 = src.data + b.sy[i] * src.stride + b.sx[i] * 4;
            const uint8_t* p1 = src.data + b.sy[i + 1] * src.stride + b.sx[i + 1] * 4;
            interpolate_pair_c4(p0, p1, src.stride, wx[i], wx[i + 1], wy[i], wy[i + 1], out + i * 4);
        }
        return;
    }
#endif
    for (int i = 0; i < kBlock; ++i) {
        interpolate_inside<C>(src, b.at(i), out + i * C);
    }
}

bool refuse_size(int32_t src_width, int32_t src_height, int32_t dst_width, int32_t dst_height) {
    if (src_width >= kMaxSide || src_height >= kMaxSide || dst_width >= kMaxSide || dst_height >= kMaxSide) {
        log_print("image size must be below 32768!\n");
        return true;
    }
    return false;
}

// Affine warp. The sample position is linear along a row and the tables are monotonic, so a block whose two
// end samples lie beyond one edge has all its samples there.
template <int C>
void warp_affine(const uint8_t* src_data, int32_t src_width, int32_t src_height, int32_t src_stride,
                 uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_stride, const float* m,
                 int32_t border_type, uint32_t border_value) {
    if (dst_width < 1 || dst_height < 1 || refuse_size(src_width, src_height, dst_width, dst_height)) {
        return;
    }
    float d = m[0] * m[4] - m[1] * m[3];
    if (d != 0.0f) {
        d = 1.0f / d;
    }
    const float a11 = m[4] * d, a12 = -m[1] * d;
    const float a21 = -m[3] * d, a22 = m[0] * d;

    std::vector<int32_t> ax(dst_width);
    std::vector<int32_t> bx(dst_width);
    for (int32_t x = 0; x < dst_width; ++x) {
        const float scaled = static_cast<float>(x * 1024);
        ax[x] = round_fixed(scaled * a11);
        bx[x] = round_fixed(scaled * a21);
    }

    const Source src{src_data, src_width, src_height, src_stride, use_avx2()};
    const Border border = make_border(border_type, border_value);
    Block block;
    for (int32_t y = 0; y < dst_height; ++y) {
        const float ry = static_cast<float>(y) - m[5];
        const int32_t x0 = round_fixed((a12 * ry - m[2] * a11) * 1024.0f);
        const int32_t y0 = round_fixed((a22 * ry - m[2] * a21) * 1024.0f);
        uint8_t* row = dst + static_cast<std::ptrdiff_t>(y) * dst_stride;
        int32_t x = 0;
        for (; x + kBlock <= dst_width; x += kBlock) {
            uint8_t* out = row + x * C;
#if defined(__x86_64__)
            if constexpr (C == 4) {
                if (src.avx2 && affine_block_c4_avx2(&ax[x], &bx[x], x0, y0, src.data, src.width, src.height,
                                                     src.stride, out)) {
                    continue;
                }
            }
#endif
            affine_block(&ax[x], &bx[x], x0, y0, block);
            if (src.strictly_inside(block)) {
                interpolate_block<C>(src, block, out);
            } else if (beyond_same_edge(src, border, block.at(0), block.at(kBlock - 1))) {
                if (!border.transparent) {
                    fill_border<C>(border, out, kBlock);
                }
            } else {
                for (int i = 0; i < kBlock; ++i) {
                    warp_pixel<C>(src, block.at(i), border, out + i * C);
                }
            }
        }
        for (; x < dst_width; ++x) {
            warp_pixel<C>(src, split(ax[x] + x0, bx[x] + y0), border, row + x * C);
        }
    }
}

// The perspective warp computes each sample from the inverse matrix.
template <int C>
void warp_perspective(const uint8_t* src_data, int32_t src_width, int32_t src_height, int32_t src_stride,
                      uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_stride, const float* m,
                      int32_t border_type, uint32_t border_value) {
    if (dst_width < 1 || dst_height < 1 || refuse_size(src_width, src_height, dst_width, dst_height)) {
        return;
    }
    float inv[9];
    invert_perspective_transform(m, inv);

    const Source src{src_data, src_width, src_height, src_stride, use_avx2()};
    const Border border = make_border(border_type, border_value);
    Block block;
    for (int32_t y = 0; y < dst_height; ++y) {
        const float fy = static_cast<float>(y);
        const PerspectiveRow terms{inv, inv[7] * fy + 1.0f, inv[1] * fy + inv[2], inv[4] * fy + inv[5]};
        uint8_t* row = dst + static_cast<std::ptrdiff_t>(y) * dst_stride;
        int32_t x = 0;
        for (; x + kBlock <= dst_width; x += kBlock) {
            terms.block(x, block);
            uint8_t* out = row + x * C;
            if (src.strictly_inside(block)) {
                interpolate_block<C>(src, block, out);
            } else {
                for (int i = 0; i < kBlock; ++i) {
                    warp_pixel<C>(src, block.at(i), border, out + i * C);
                }
            }
        }
        for (; x < dst_width; ++x) {
            warp_pixel<C>(src, terms.at(x), border, row + x * C);
        }
    }
}

} // namespace

void warpaffine_bilinear_c1(const uint8_t* src, int32_t src_width, int32_t src_height, int32_t src_stride,
                            uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_stride,
                            const float* matrix, int32_t border_type, uint32_t border_value) {
    warp_affine<1>(src, src_width, src_height, src_stride, dst, dst_width, dst_height, dst_stride, matrix,
                   border_type, border_value);
}

void warpaffine_bilinear_c4(const uint8_t* src, int32_t src_width, int32_t src_height, int32_t src_stride,
                            uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_stride,
                            const float* matrix, int32_t border_type, uint32_t border_value) {
    warp_affine<4>(src, src_width, src_height, src_stride, dst, dst_width, dst_height, dst_stride, matrix,
                   border_type, border_value);
}

void warpperspective_bilinear_c4(const uint8_t* src, int32_t src_width, int32_t src_height,
                                 int32_t src_stride, uint8_t* dst, int32_t dst_width, int32_t dst_height,
                                 int32_t dst_stride, const float* matrix, int32_t border_type,
                                 uint32_t border_value) {
    warp_perspective<4>(src, src_width, src_height, src_stride, dst, dst_width, dst_height, dst_stride,
                        matrix, border_type, border_value);
}

int32_t align_crop_img(const ImageData& image, const float* template_points, const float* image_points,
                       int32_t n, const ImageData& crop, float* inverse) {
    // A refused warp would leave the crop unwritten: say so through the result.
    if (refuse_size(image.width, image.height, crop.width, crop.height)) {
        return -1;
    }
    float m[6];
    get_affine_transform(image_points, template_points, n, m);
    warpaffine_bilinear_c4(image.data, image.width, image.height, image.stride, crop.data, crop.width,
                           crop.height, crop.stride, m, 0, 0);
    invert_affine_transform(m, inverse);
    return 0;
}

int32_t align_back_img(const ImageData& crop, const ImageData& full, const float* crop_to_image,
                       const ImageData& out) {
    if (full.width != out.width || full.height != out.height || full.channels != out.channels ||
        full.stride != out.stride) {
        log_print("input size must be same as output size!");
        return -1;
    }
    const int32_t width = full.width;
    const int32_t height = full.height;
    if (refuse_size(crop.width, crop.height, width, height)) {
        return -1;
    }
    if (width < 1 || height < 1) {
        return 0;
    }
    const std::size_t plane = static_cast<std::size_t>(width) * height;
    const std::size_t bytes = static_cast<std::size_t>(full.stride) * height;

    // The crop warped into place, then the coverage of the crop's footprint (255 where fully covered).
    warpaffine_bilinear_c4(crop.data, crop.width, crop.height, crop.stride, out.data, width, height,
                           full.stride, crop_to_image, 0, 0);
    std::vector<uint8_t> coverage(plane);
    {
        const std::vector<uint8_t> solid(
            static_cast<std::size_t>(std::max(crop.width, 0)) * std::max(crop.height, 0), 255);
        warpaffine_bilinear_c1(solid.data(), crop.width, crop.height, crop.width, coverage.data(), width,
                               height, width, crop_to_image, 0, 0);
    }

    // W: the warped crop where fully covered, the full image elsewhere.
    std::vector<uint8_t> warped(out.data, out.data + bytes);
    for (int32_t y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * full.stride;
        for (int32_t x = 0; x < width; ++x) {
            if (coverage[static_cast<std::size_t>(y) * width + x] != 255) {
                std::memcpy(&warped[row + x * 4], full.data + row + x * 4, 4);
            }
        }
    }
    std::memcpy(out.data, full.data, bytes);

    ImageData mask{coverage.data(), width, height, 1, width, 0, 0};
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    get_mask_pos(mask, left, top, right, bottom, 0);
    if (left < 0) {
        // Nothing is fully covered: there is no footprint to feather, and out stays the full image.
        return 0;
    }

    // Feather the footprint: erode it by the blur's total box radius so the blurred edge stays inside it.
    const float sigma = static_cast<float>(static_cast<double>(std::max(right - left, bottom - top)) * 0.015);
    std::vector<int32_t> boxes;
    boxes_for_gauss(boxes, sigma, 3);
    erode_mask(coverage.data(), coverage.data(), width, height, boxes[0] + boxes[1] + boxes[2]);
    if (gaussian_blur_fast(coverage.data(), coverage.data(), width, height, sigma) != 0) {
        return -1;
    }

    for (int32_t y = top; y <= bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * full.stride;
        for (int32_t x = left; x <= right; ++x) {
            const int32_t c = coverage[static_cast<std::size_t>(y) * width + x];
            for (int k = 0; k < 4; ++k) {
                const std::size_t i = row + x * 4 + k;
                out.data[i] = static_cast<uint8_t>((c * warped[i] + (255 - c) * full.data[i]) / 255);
            }
        }
    }
    return 0;
}

} // namespace TESSELO
