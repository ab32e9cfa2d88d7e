// Separable resizing: per-call column and row tables, then a horizontal pass per source row into a small
// cache of interpolated rows, then a vertical pass per destination row. Fixed-point weights are in units of
// 1/2048; horizontal sums are shifted right by 4 and vertical sums by 18, always truncating.
#include <tesselo/resize.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TESSELO {
namespace {

constexpr int kOne = 2048; // 1.0 in weight units

// Maps destination indices of one axis to source coordinates. Full groups of four entries use the ratio
// S / D with a fused multiply-add; the last D mod 4 entries use the reciprocal form, whose single-precision
// rounding is why an unchanged size does not always copy its source.
class AxisMap {
public:
    AxisMap(int src_size, int dst_size)
        : m_src(static_cast<float>(src_size)), m_ratio(m_src / static_cast<float>(dst_size)),
          m_reciprocal(1.0f / static_cast<float>(dst_size)), m_grouped(dst_size - dst_size % 4) {}

    float coordinate(int d) const {
        const float centre = static_cast<float>(d) + 0.5f;
        if (d < m_grouped) {
            return std::fma(centre, m_ratio, -0.5f);
        }
        return reciprocal_coordinate(d);
    }

    float reciprocal_coordinate(int d) const {
        const float scaled = (static_cast<float>(d) + 0.5f) * m_src;
        return std::fma(scaled, m_reciprocal, -0.5f);
    }

private:
    float m_src;
    float m_ratio;
    float m_reciprocal;
    int m_grouped;
};

// Two taps per destination index: element offsets of the base and the next source pixel, and their weights.
struct LinearTable {
    std::vector<int32_t> ofs0;
    std::vector<int32_t> ofs1;
    std::vector<int32_t> w0;
    std::vector<int32_t> w1;
    std::vector<int32_t> pair; // w0 in the low and w1 in the high 16 bits, for 16-bit multiply-adds
};

struct LinearTableF {
    std::vector<int32_t> ofs0;
    std::vector<int32_t> ofs1;
    std::vector<float> w0;
    std::vector<float> w1;
};

// The base is clamped so that base and base + 1 stay inside the source; past the last pixel the second
// tap takes the whole weight. A 1-pixel source uses its only pixel for both taps.
struct LinearTap {
    int base;
    int next;
    float fraction; // weight of the second tap as a float
    int w0;         // weight of the first tap in 1/2048
};

LinearTap linear_tap(float s, int src_size) {
    const float lower = std::floor(s);
    const int i = static_cast<int>(lower);
    const int i0 = std::max(i, 0);
    LinearTap tap{};
    if (i0 < src_size - 1) {
        tap.base = i0;
        tap.fraction = i < 0 ? 0.0f : s - lower;
        tap.w0 = i < 0 ? kOne
                       : static_cast<int>((lower - s) * static_cast<float>(kOne) + static_cast<float>(kOne));
    } else {
        tap.base = std::max(src_size - 2, 0);
        tap.fraction = 1.0f;
        tap.w0 = 0;
    }
    tap.next = std::min(tap.base + 1, src_size - 1);
    return tap;
}

LinearTable linear_table(int src_size, int dst_size, int channels) {
    const AxisMap map(src_size, dst_size);
    LinearTable table;
    table.ofs0.resize(dst_size);
    table.ofs1.resize(dst_size);
    table.w0.resize(dst_size);
    table.w1.resize(dst_size);
    table.pair.resize(dst_size);
    for (int d = 0; d < dst_size; ++d) {
        const LinearTap tap = linear_tap(map.coordinate(d), src_size);
        table.ofs0[d] = tap.base * channels;
        table.ofs1[d] = tap.next * channels;
        table.w0[d] = tap.w0;
        table.w1[d] = kOne - tap.w0;
        table.pair[d] =
            static_cast<int32_t>(static_cast<uint32_t>(table.w1[d]) << 16 | static_cast<uint32_t>(tap.w0));
    }
    return table;
}

LinearTableF linear_table_float(int src_size, int dst_size) {
    const AxisMap map(src_size, dst_size);
    LinearTableF table;
    table.ofs0.resize(dst_size);
    table.ofs1.resize(dst_size);
    table.w0.resize(dst_size);
    table.w1.resize(dst_size);
    for (int d = 0; d < dst_size; ++d) {
        const LinearTap tap = linear_tap(map.coordinate(d), src_size);
        table.ofs0[d] = tap.base;
        table.ofs1[d] = tap.next;
        table.w0[d] = 1.0f - tap.fraction;
        table.w1[d] = tap.fraction;
    }
    return table;
}

// Output channel c reads input channel input_channel<Swap>(c): the swap exchanges the first and third.
template <bool Swap> constexpr int input_channel(int c) {
    return Swap && c < 3 ? 2 - c : c;
}

template <int Cin, int Cout, bool Swap>
void hline_linear_scalar(const uint8_t* __restrict row, int16_t* __restrict out, const LinearTable& xt,
                         int from, int to, const uint8_t* ahead) {
    const int32_t* ofs0 = xt.ofs0.data();
    const int32_t* ofs1 = xt.ofs1.data();
    const int32_t* w0 = xt.w0.data();
    const int32_t* w1 = xt.w1.data();
    for (int x = from; x < to; ++x) {
        if (ahead != nullptr) {
            __builtin_prefetch(ahead + ofs0[x]);
        }
        const uint8_t* a = row + ofs0[x];
        const uint8_t* b = row + ofs1[x];
        for (int c = 0; c < Cout; ++c) {
            const int ic = input_channel<Swap>(c);
            out[x * Cout + c] = static_cast<int16_t>((w0[x] * a[ic] + w1[x] * b[ic]) >> 4);
        }
    }
}

#if defined(__SSE2__)
// With a source of two or more columns the second tap is always the pixel after the first, so both taps
// of a pixel are adjacent bytes that meet their weight pair in one 16-bit multiply-add.

// One channel, eight destination pixels per step.
int hline_linear_c1_sse2(const uint8_t* __restrict row, int16_t* __restrict out, const LinearTable& xt,
                         int dst_width, const uint8_t* ahead) {
    const int32_t* ofs = xt.ofs0.data();
    const __m128i zero = _mm_setzero_si128();
    auto taps = [&](int x) {
        uint16_t pair;
        std::memcpy(&pair, row + ofs[x], 2);
        return static_cast<int>(pair);
    };
    int x = 0;
    for (; x + 8 <= dst_width; x += 8) {
        if (ahead != nullptr) {
            __builtin_prefetch(ahead + ofs[x]);
        }
        __m128i pairs = _mm_cvtsi32_si128(taps(x));
        pairs = _mm_insert_epi16(pairs, taps(x + 1), 1);
        pairs = _mm_insert_epi16(pairs, taps(x + 2), 2);
        pairs = _mm_insert_epi16(pairs, taps(x + 3), 3);
        pairs = _mm_insert_epi16(pairs, taps(x + 4), 4);
        pairs = _mm_insert_epi16(pairs, taps(x + 5), 5);
        pairs = _mm_insert_epi16(pairs, taps(x + 6), 6);
        pairs = _mm_insert_epi16(pairs, taps(x + 7), 7);
        const __m128i w_low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xt.pair.data() + x));
        const __m128i w_high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xt.pair.data() + x + 4));
        const __m128i low = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), w_low), 4);
        const __m128i high = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), w_high), 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(low, high));
    }
    return x;
}

// Four-channel input, two destination pixels per step. Each pixel's eight bytes (first tap, then second)
// are interleaved channel by channel, widened and multiplied by its weight pair. The three-channel output
// stores four values per pixel and lets the next pixel overwrite the fourth, so the row needs one spare
// value past its end.
template <int Cout, bool Swap>
int hline_linear_c4_sse2(const uint8_t* __restrict row, int16_t* __restrict out, const LinearTable& xt,
                         int dst_width, const uint8_t* ahead) {
    const int32_t* ofs = xt.ofs0.data();
    const __m128i zero = _mm_setzero_si128();
    auto pixel = [&](int x) {
        const __m128i taps = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ofs[x]));
        const __m128i paired = _mm_unpacklo_epi8(_mm_unpacklo_epi8(taps, _mm_srli_si128(taps, 4)), zero);
        __m128i sum = _mm_srai_epi32(_mm_madd_epi16(paired, _mm_set1_epi32(xt.pair[x])), 4);
        if constexpr (Swap) {
            sum = _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 0, 1, 2));
        }
        return sum;
    };
    int x = 0;
    for (; x + 2 <= dst_width; x += 2) {
        if (ahead != nullptr) {
            __builtin_prefetch(ahead + ofs[x]);
        }
        const __m128i both = _mm_packs_epi32(pixel(x), pixel(x + 1));
        if constexpr (Cout == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), both);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x), both);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x + 3), _mm_srli_si128(both, 8));
        }
    }
    return x;
}
#endif

// ahead: a source row a later call will read (or null), fetched into the cache at the columns this row reads.
template <int Cin, int Cout, bool Swap>
void hline_linear(const uint8_t* __restrict row, int16_t* __restrict out, const LinearTable& xt,
                  int src_width, int dst_width, const uint8_t* ahead = nullptr) {
    int done = 0;
#if defined(__SSE2__)
    if (src_width >= 2) {
        if constexpr (Cin == 1) {
            done = hline_linear_c1_sse2(row, out, xt, dst_width, ahead);
        } else if constexpr (Cin == 4) {
            done = hline_linear_c4_sse2<Cout, Swap>(row, out, xt, dst_width, ahead);
        }
    }
#else
    (void)src_width;
#endif
    hline_linear_scalar<Cin, Cout, Swap>(row, out, xt, done, dst_width, ahead);
}

// Sixteen bytes per step. With SSE2 each (top, bottom) pair of 16-bit values meets its (wy0, wy1) pair in
// one multiply-add that yields the exact 32-bit sum; elsewhere the fixed-size block lets the compiler
// vectorise.
void vline_linear(const int16_t* __restrict top, const int16_t* __restrict bottom, int wy0, int wy1,
                  uint8_t* __restrict out, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i weights =
        _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(wy1) << 16) | static_cast<uint32_t>(wy0)));
    auto sums = [&](__m128i t, __m128i b, __m128i& low, __m128i& high) {
        low = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights), 18);
        high = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights), 18);
    };
    for (; i + 16 <= count; i += 16) {
        __m128i s0, s1, s2, s3;
        sums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)),
             _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)), s0, s1);
        sums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i + 8)),
             _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i + 8)), s2, s3);
        // The sums are 0..255, so both packs are exact.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#else
    for (; i + 16 <= count; i += 16) {
        for (int k = 0; k < 16; ++k) {
            out[i + k] = static_cast<uint8_t>((wy0 * top[i + k] + wy1 * bottom[i + k]) >> 18);
        }
    }
#endif
    for (; i < count; ++i) {
        out[i] = static_cast<uint8_t>((wy0 * top[i] + wy1 * bottom[i]) >> 18);
    }
}

template <int Cin, int Cout, bool Swap>
void resize_bilinear(const uint8_t* src, uint8_t* dst, int src_width, int src_height, int src_stride,
                     int dst_width, int dst_height, int dst_stride) {
    if (src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1) {
        return;
    }
    const LinearTable xt = linear_table(src_width, dst_width, Cin);
    const LinearTable yt = linear_table(src_height, dst_height, 1);
    const int row_len = dst_width * Cout;
    // One spare value after each row for the vector horizontal pass.
    const int row_space = row_len + 1;
    std::vector<int16_t> cache(2 * static_cast<std::size_t>(row_space));
    int16_t* rows[2] = {cache.data(), cache.data() + row_space};

    auto source_row = [&](int y) { return src + static_cast<std::ptrdiff_t>(y) * src_stride; };
    int previous = -2;
    for (int y = 0; y < dst_height; ++y) {
        const int base = yt.ofs0[y];
        const int next = yt.ofs1[y];
        // When shrinking, the next destination row starts on a source row further down that the hardware
        // would only begin to fetch once it is read; it is fetched while this row's second one is read.
        const int coming = y + 1 < dst_height ? yt.ofs0[y + 1] : next;
        const uint8_t* ahead = coming > next + 1 ? source_row(coming) : nullptr;
        if (base == previous + 1) {
            std::swap(rows[0], rows[1]);
            hline_linear<Cin, Cout, Swap>(source_row(next), rows[1], xt, src_width, dst_width, ahead);
        } else if (base != previous) {
            hline_linear<Cin, Cout, Swap>(source_row(base), rows[0], xt, src_width, dst_width);
            hline_linear<Cin, Cout, Swap>(source_row(next), rows[1], xt, src_width, dst_width, ahead);
        }
        previous = base;
        vline_linear(rows[0], rows[1], yt.w0[y], yt.w1[y], dst + static_cast<std::ptrdiff_t>(y) * dst_stride,
                     row_len);
    }
}

// Cubic convolution with A = +0.75 in units of 1/2048. Positions are the taps base - 1 .. base + 2.
struct CubicTable {
    std::vector<int32_t> ofs[4];
    std::vector<int32_t> w[4];
};

struct CubicTap {
    int base;
    int w[4];
};

CubicTap cubic_tap(float s, int src_size) {
    const float lower = std::floor(s);
    const int i = static_cast<int>(lower);
    const int i0 = std::max(i, 0);
    CubicTap tap{};
    float t = 1.0f;
    if (i0 < src_size - 1) {
        tap.base = i0;
        t = i < 0 ? 0.0f : s - lower;
    } else {
        tap.base = std::max(src_size - 2, 0);
    }
    const float u = 1.0f - t;
    const float b = t + 1.0f;
    tap.w[1] = static_cast<int>((2.75f * t - 3.75f) * (2048.0f * t * t) + 2048.0f);
    tap.w[2] = static_cast<int>((2.75f * u - 3.75f) * (2048.0f * u * u) + 2048.0f);
    tap.w[0] = static_cast<int>(((0.75f * b * b + 6.0f) * b - 3.75f * b * b) * 2048.0f - 6144.0f);
    tap.w[3] = kOne - tap.w[0] - tap.w[1] - tap.w[2];
    return tap;
}

int cubic_index(int base, int position, int src_size) {
    return std::clamp(base - 1 + position, 0, src_size - 1);
}

CubicTable cubic_table(int src_size, int dst_size, int channels, std::vector<int>& bases) {
    const AxisMap map(src_size, dst_size);
    CubicTable table;
    for (int k = 0; k < 4; ++k) {
        table.ofs[k].resize(dst_size);
        table.w[k].resize(dst_size);
    }
    bases.resize(dst_size);
    for (int d = 0; d < dst_size; ++d) {
        const CubicTap tap = cubic_tap(map.coordinate(d), src_size);
        bases[d] = tap.base;
        for (int k = 0; k < 4; ++k) {
            table.ofs[k][d] = cubic_index(tap.base, k, src_size) * channels;
            table.w[k][d] = tap.w[k];
        }
    }
    return table;
}

// Horizontal cubic sums reach 33707 and dip to -1068 with this kernel, more than a signed 16-bit value
// holds, so the row cache keeps 32-bit sums.
template <int C>
void hline_cubic(const uint8_t* __restrict row, int32_t* __restrict out, const CubicTable& xt,
                 int dst_width) {
    for (int x = 0; x < dst_width; ++x) {
        const uint8_t* p0 = row + xt.ofs[0][x];
        const uint8_t* p1 = row + xt.ofs[1][x];
        const uint8_t* p2 = row + xt.ofs[2][x];
        const uint8_t* p3 = row + xt.ofs[3][x];
        const int w0 = xt.w[0][x];
        const int w1 = xt.w[1][x];
        const int w2 = xt.w[2][x];
        const int w3 = xt.w[3][x];
        for (int c = 0; c < C; ++c) {
            out[x * C + c] = (w0 * p0[c] + w1 * p1[c] + w2 * p2[c] + w3 * p3[c]) >> 4;
        }
    }
}

// The kernel's negative lobes can push sums outside 0..255; they saturate.
void vline_cubic(const int32_t* const* rows, const int* wy, uint8_t* __restrict out, int count) {
    const int32_t* __restrict r0 = rows[0];
    const int32_t* __restrict r1 = rows[1];
    const int32_t* __restrict r2 = rows[2];
    const int32_t* __restrict r3 = rows[3];
    for (int i = 0; i < count; ++i) {
        const int sum = (wy[0] * r0[i] + wy[1] * r1[i] + wy[2] * r2[i] + wy[3] * r3[i]) >> 18;
        out[i] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
    }
}

template <int C>
void resize_bicubic(const uint8_t* src, uint8_t* dst, int src_width, int src_height, int src_stride,
                    int dst_width, int dst_height, int dst_stride) {
    if (src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1) {
        return;
    }
    std::vector<int> xbases;
    std::vector<int> ybases;
    const CubicTable xt = cubic_table(src_width, dst_width, C, xbases);
    const CubicTable yt = cubic_table(src_height, dst_height, 1, ybases);
    const int row_len = dst_width * C;
    std::vector<int32_t> cache(4 * static_cast<std::size_t>(row_len));
    int32_t* rows[4];
    for (int k = 0; k < 4; ++k) {
        rows[k] = cache.data() + static_cast<std::ptrdiff_t>(k) * row_len;
    }

    int previous = -4;
    for (int y = 0; y < dst_height; ++y) {
        const int base = ybases[y];
        const int step = base - previous;
        // Rows shared with the previous destination row move up; only the new ones are interpolated.
        const int kept = step >= 0 && step < 4 ? 4 - step : 0;
        if (kept > 0 && kept < 4) {
            std::rotate(rows, rows + step, rows + 4);
        }
        for (int k = kept; k < 4; ++k) {
            const int sy = yt.ofs[k][y];
            hline_cubic<C>(src + static_cast<std::ptrdiff_t>(sy) * src_stride, rows[k], xt, dst_width);
        }
        previous = base;
        const int wy[4] = {yt.w[0][y], yt.w[1][y], yt.w[2][y], yt.w[3][y]};
        vline_cubic(rows, wy, dst + static_cast<std::ptrdiff_t>(y) * dst_stride, row_len);
    }
}

std::vector<int32_t> nearest_table(int src_size, int dst_size) {
    const AxisMap map(src_size, dst_size);
    std::vector<int32_t> index(dst_size);
    for (int d = 0; d < dst_size; ++d) {
        const int i = static_cast<int>(std::floor(map.reciprocal_coordinate(d)));
        index[d] = std::clamp(i, 0, src_size - 1);
    }
    return index;
}

template <int C>
void resize_nearest(const uint8_t* src, uint8_t* dst, int src_width, int src_height, int src_stride,
                    int dst_width, int dst_height, int dst_stride) {
    if (src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1) {
        return;
    }
    const std::vector<int32_t> xs = nearest_table(src_width, dst_width);
    const std::vector<int32_t> ys = nearest_table(src_height, dst_height);
    const std::size_t row_len = static_cast<std::size_t>(dst_width) * C;
    std::vector<uint8_t> gathered(row_len);
    int previous = -1;
    for (int y = 0; y < dst_height; ++y) {
        if (ys[y] != previous) {
            const uint8_t* row = src + static_cast<std::ptrdiff_t>(ys[y]) * src_stride;
            for (int x = 0; x < dst_width; ++x) {
                for (int c = 0; c < C; ++c) {
                    gathered[x * C + c] = row[xs[x] * C + c];
                }
            }
            previous = ys[y];
        }
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dst_stride, gathered.data(), row_len);
    }
}

} // namespace

void resize_bilinear_c1(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                        int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride) {
    resize_bilinear<1, 1, false>(src, dst, src_width, src_height, src_stride, dst_width, dst_height,
                                 dst_stride);
}

void resize_bilinear_c3(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                        int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride) {
    resize_bilinear<3, 3, false>(src, dst, src_width, src_height, src_stride, dst_width, dst_height,
                                 dst_stride);
}

void resize_bilinear_c4(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                        int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride,
                        int mode) {
    if (mode == 1) {
        resize_bilinear<4, 4, true>(src, dst, src_width, src_height, src_stride, dst_width, dst_height,
                                    dst_stride);
    } else {
        resize_bilinear<4, 4, false>(src, dst, src_width, src_height, src_stride, dst_width, dst_height,
                                     dst_stride);
    }
}

void resize_bilinear_c4_to_c3(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                              int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride,
                              int mode) {
    if (mode == 1) {
        resize_bilinear<4, 3, true>(src, dst, src_width, src_height, src_stride, dst_width, dst_height,
                                    dst_stride);
    } else {
        resize_bilinear<4, 3, false>(src, dst, src_width, src_height, src_stride, dst_width, dst_height,
                                     dst_stride);
    }
}

TESSELO_MULTI_TARGET
void resize_bilinear_c1_float(const float* src, float* dst, int32_t src_width, int32_t src_height,
                              int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride) {
    if (src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1) {
        return;
    }
    const LinearTableF xt = linear_table_float(src_width, dst_width);
    const LinearTableF yt = linear_table_float(src_height, dst_height);
    std::vector<float> cache(2 * static_cast<std::size_t>(dst_width));
    float* rows[2] = {cache.data(), cache.data() + dst_width};

    // The second product is fused into the sum; the first is rounded on its own.
    auto hline = [&](int sy, float* out) {
        const float* row = src + static_cast<std::ptrdiff_t>(sy) * src_stride;
        for (int x = 0; x < dst_width; ++x) {
            out[x] = std::fma(row[xt.ofs1[x]], xt.w1[x], row[xt.ofs0[x]] * xt.w0[x]);
        }
    };
    int previous = -2;
    for (int y = 0; y < dst_height; ++y) {
        const int base = yt.ofs0[y];
        if (base == previous + 1) {
            std::swap(rows[0], rows[1]);
            hline(yt.ofs1[y], rows[1]);
        } else if (base != previous) {
            hline(base, rows[0]);
            hline(yt.ofs1[y], rows[1]);
        }
        previous = base;
        float* out = dst + static_cast<std::ptrdiff_t>(y) * dst_stride;
        const float wy0 = yt.w0[y];
        const float wy1 = yt.w1[y];
        for (int x = 0; x < dst_width; ++x) {
            out[x] = std::fma(rows[1][x], wy1, rows[0][x] * wy0);
        }
    }
}

void resize_bicubic_c1(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                       int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride) {
    resize_bicubic<1>(src, dst, src_width, src_height, src_stride, dst_width, dst_height, dst_stride);
}

void resize_bicubic_c3(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                       int32_t src_stride, int32_t dst_width, int32_t dst_height, int32_t dst_stride) {
    resize_bicubic<3>(src, dst, src_width, src_height, src_stride, dst_width, dst_height, dst_stride);
}

void resize_nn_c1(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height, int32_t src_stride,
                  int32_t dst_width, int32_t dst_height, int32_t dst_stride) {
    resize_nearest<1>(src, dst, src_width, src_height, src_stride, dst_width, dst_height, dst_stride);
}

void resize_nn_c3(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height, int32_t src_stride,
                  int32_t dst_width, int32_t dst_height, int32_t dst_stride) {
    resize_nearest<3>(src, dst, src_width, src_height, src_stride, dst_width, dst_height, dst_stride);
}

} // namespace TESSELO
