#include <tesselo/gaussian.h>
#include <tesselo/log.h>

#include "cpu_dispatch.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace TESSELO {
namespace {

// Float-kernel filtering, rows then columns. Each output is the correlation of the kernel with the clamped
// samples, accumulated in tap order with fused multiply-adds (the first tap a plain product; std::fma in the
// portable code, so every code path rounds alike), scaled by the reciprocal of the tap sum, clamped to 0..255
// and rounded to nearest with halves up: truncating would darken flat regions, because the normalised sum of
// a constant lands just below it for many values. A NaN (a kernel summing to zero) gives 0.
//
// The row pass feeds a ring of kernel-size rows that the column pass reads, so the intermediate plane is
// never held whole; a source row is read before any output row at or below it is written, which keeps
// in-place calls working.

inline float rounded_byte(float acc, float scale) {
    float v = acc * scale;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<float>(static_cast<int32_t>(v + 0.5f));
}

// The largest kernel the two-row column pass takes (it hands its last columns on with a copy of the row
// pointers).
constexpr int32_t kMaxPairTaps = 63;

struct RowKernels {
    // samples: the row padded by radius clamped samples on each side; out: the rounded row pass as floats.
    void (*correlate_row)(const float* samples, const float* kernel, int32_t kernel_size, float scale,
                          float* out, int32_t width);
    // rows: the kernel-size rows of the column window, top first.
    void (*correlate_column)(const float* const* rows, const float* kernel, int32_t kernel_size, float scale,
                             uint8_t* out, int32_t width);
    void (*widen)(const uint8_t* src, float* out, int32_t width);
    // rows: kernel-size + 1 rows; out0 takes the window of the first kernel-size rows, out1 the window one
    // row lower. Null where the column pass goes one row at a time; kernels of 3 to kMaxPairTaps taps only.
    void (*correlate_column_pair)(const float* const* rows, const float* kernel, int32_t kernel_size,
                                  float scale, uint8_t* out0, uint8_t* out1, int32_t width);
};

TESSELO_MULTI_TARGET
void correlate_row_scalar(const float* samples, const float* kernel, int32_t kernel_size, float scale,
                          float* out, int32_t from, int32_t width) {
    for (int32_t x = from; x < width; ++x) {
        float acc = kernel[0] * samples[x];
        for (int32_t t = 1; t < kernel_size; ++t) {
            acc = std::fma(kernel[t], samples[x + t], acc);
        }
        out[x] = rounded_byte(acc, scale);
    }
}

TESSELO_MULTI_TARGET
void correlate_column_scalar(const float* const* rows, const float* kernel, int32_t kernel_size, float scale,
                             uint8_t* out, int32_t from, int32_t width) {
    for (int32_t x = from; x < width; ++x) {
        float acc = kernel[0] * rows[0][x];
        for (int32_t t = 1; t < kernel_size; ++t) {
            acc = std::fma(kernel[t], rows[t][x], acc);
        }
        out[x] = static_cast<uint8_t>(rounded_byte(acc, scale));
    }
}

void widen_scalar(const uint8_t* src, float* out, int32_t from, int32_t width) {
    for (int32_t x = from; x < width; ++x) {
        out[x] = static_cast<float>(src[x]);
    }
}

const RowKernels kScalarKernels = {
    [](const float* samples, const float* kernel, int32_t kernel_size, float scale, float* out,
       int32_t width) { correlate_row_scalar(samples, kernel, kernel_size, scale, out, 0, width); },
    [](const float* const* rows, const float* kernel, int32_t kernel_size, float scale, uint8_t* out,
       int32_t width) { correlate_column_scalar(rows, kernel, kernel_size, scale, out, 0, width); },
    [](const uint8_t* src, float* out, int32_t width) { widen_scalar(src, out, 0, width); },
    nullptr,
};

#if defined(__x86_64__)
// Eight pixels per step on AVX2 machines with FMA, the same operations in the same order as the scalar code.

// Scaled, clamped and offset by one half; truncation then gives the rounded byte. Without kClamp the
// clamps are left out: only for kernels whose scaled sums provably stay in [0, 255.5) (see
// clamps_needed()), where they change nothing.
template <bool kClamp> TESSELO_AVX2_FMA inline __m256 clamped_half_up(__m256 acc, __m256 scale) {
    __m256 v = _mm256_mul_ps(acc, scale);
    if constexpr (kClamp) {
        v = _mm256_max_ps(v, _mm256_setzero_ps()); // NaN gives 0, as in the scalar form
        v = _mm256_min_ps(v, _mm256_set1_ps(255.0f));
    }
    return _mm256_add_ps(v, _mm256_set1_ps(0.5f));
}

template <bool kClamp> TESSELO_AVX2_FMA inline __m256 rounded_bytes8(__m256 acc, __m256 scale) {
    return _mm256_round_ps(clamped_half_up<kClamp>(acc, scale), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// Eight blocks of eight pixels share each tap broadcast and keep eight independent sums in flight: each sum
// is a chain of dependent multiply-adds, and it takes about eight to keep both FMA units busy.
constexpr int32_t kBlocks8 = 8;

template <bool kClamp, int32_t kTaps>
TESSELO_AVX2_FMA void correlate_row_avx2(const float* samples, const float* kernel, int32_t taps_at_run,
                                         float scale, float* out, int32_t width) {
    // A fixed size lets the compiler keep every tap in a register.
    const int32_t kernel_size = kTaps > 0 ? kTaps : taps_at_run;
    const __m256 scale8 = _mm256_set1_ps(scale);
    int32_t x = 0;
    for (; x + 8 * kBlocks8 <= width; x += 8 * kBlocks8) {
        const float* p = samples + x;
        const __m256 tap0 = _mm256_set1_ps(kernel[0]);
        __m256 a[kBlocks8];
#pragma GCC unroll 8
        for (int32_t b = 0; b < kBlocks8; ++b) {
            a[b] = _mm256_mul_ps(tap0, _mm256_loadu_ps(p + 8 * b));
        }
        for (int32_t t = 1; t < kernel_size; ++t) {
            const __m256 tap = _mm256_set1_ps(kernel[t]);
#pragma GCC unroll 8
            for (int32_t b = 0; b < kBlocks8; ++b) {
                a[b] = _mm256_fmadd_ps(tap, _mm256_loadu_ps(p + t + 8 * b), a[b]);
            }
        }
#pragma GCC unroll 8
        for (int32_t b = 0; b < kBlocks8; ++b) {
            _mm256_storeu_ps(out + x + 8 * b, rounded_bytes8<kClamp>(a[b], scale8));
        }
    }
    for (; x + 8 <= width; x += 8) {
        __m256 acc = _mm256_mul_ps(_mm256_set1_ps(kernel[0]), _mm256_loadu_ps(samples + x));
        for (int32_t t = 1; t < kernel_size; ++t) {
            acc = _mm256_fmadd_ps(_mm256_set1_ps(kernel[t]), _mm256_loadu_ps(samples + x + t), acc);
        }
        _mm256_storeu_ps(out + x, rounded_bytes8<kClamp>(acc, scale8));
    }
    correlate_row_scalar(samples, kernel, kernel_size, scale, out, x, width);
}

// Truncated to 32-bit integers (the values are 0.5 to 255.5).
template <bool kClamp> TESSELO_AVX2_FMA inline __m256i byte_values8(__m256 acc, __m256 scale) {
    return _mm256_cvttps_epi32(clamped_half_up<kClamp>(acc, scale));
}

TESSELO_AVX2_FMA inline void store_bytes8(__m256i values, uint8_t* out) {
    const __m128i words =
        _mm_packs_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// Thirty-two bytes from four vectors of eight values, in one store.
TESSELO_AVX2_FMA inline void store_bytes32(__m256i v0, __m256i v1, __m256i v2, __m256i v3, uint8_t* out) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(v0, v1), _mm256_packs_epi32(v2, v3));
    // The packs interleave the 128-bit halves: dwords 0 4 1 5 2 6 3 7 put the pixels back in order.
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), ordered);
}

template <bool kClamp, int32_t kTaps>
TESSELO_AVX2_FMA void correlate_column_avx2(const float* const* rows, const float* kernel,
                                            int32_t taps_at_run, float scale, uint8_t* out, int32_t width) {
    // A fixed size lets the compiler keep every tap in a register.
    const int32_t kernel_size = kTaps > 0 ? kTaps : taps_at_run;
    const __m256 scale8 = _mm256_set1_ps(scale);
    int32_t x = 0;
    for (; x + 8 * kBlocks8 <= width; x += 8 * kBlocks8) {
        const __m256 tap0 = _mm256_set1_ps(kernel[0]);
        __m256 a[kBlocks8];
#pragma GCC unroll 8
        for (int32_t b = 0; b < kBlocks8; ++b) {
            a[b] = _mm256_mul_ps(tap0, _mm256_loadu_ps(rows[0] + x + 8 * b));
        }
        for (int32_t t = 1; t < kernel_size; ++t) {
            const __m256 tap = _mm256_set1_ps(kernel[t]);
            const float* r = rows[t] + x;
#pragma GCC unroll 8
            for (int32_t b = 0; b < kBlocks8; ++b) {
                a[b] = _mm256_fmadd_ps(tap, _mm256_loadu_ps(r + 8 * b), a[b]);
            }
        }
#pragma GCC unroll 2
        for (int32_t b = 0; b < kBlocks8; b += 4) {
            store_bytes32(byte_values8<kClamp>(a[b], scale8), byte_values8<kClamp>(a[b + 1], scale8),
                          byte_values8<kClamp>(a[b + 2], scale8), byte_values8<kClamp>(a[b + 3], scale8),
                          out + x + 8 * b);
        }
    }
    for (; x + 8 <= width; x += 8) {
        __m256 acc = _mm256_mul_ps(_mm256_set1_ps(kernel[0]), _mm256_loadu_ps(rows[0] + x));
        for (int32_t t = 1; t < kernel_size; ++t) {
            acc = _mm256_fmadd_ps(_mm256_set1_ps(kernel[t]), _mm256_loadu_ps(rows[t] + x), acc);
        }
        store_bytes8(byte_values8<kClamp>(acc, scale8), out + x);
    }
    correlate_column_scalar(rows, kernel, kernel_size, scale, out, x, width);
}

// Two output rows from kernel-size + 1 rows: each loaded row feeds both windows it belongs to, so a row is
// read once for two outputs. Where the ring outgrows the first-level cache, those reads are what the
// single-row pass waits on. Each output still sums its own window in tap order.
constexpr int32_t kPairBlocks = kBlocks8 / 2;

template <bool kClamp, int32_t kTaps>
TESSELO_AVX2_FMA void correlate_column_pair_avx2(const float* const* rows, const float* kernel,
                                                 int32_t taps_at_run, float scale, uint8_t* out0,
                                                 uint8_t* out1, int32_t width) {
    const int32_t kernel_size = kTaps > 0 ? kTaps : taps_at_run;
    const __m256 scale8 = _mm256_set1_ps(scale);
    int32_t x = 0;
    for (; x + 8 * kPairBlocks <= width; x += 8 * kPairBlocks) {
        __m256 a[kPairBlocks];
        __m256 b[kPairBlocks];
        {
            const __m256 tap0 = _mm256_set1_ps(kernel[0]);
            const float* r0 = rows[0] + x;
            const float* r1 = rows[1] + x;
#pragma GCC unroll 4
            for (int32_t i = 0; i < kPairBlocks; ++i) {
                a[i] = _mm256_mul_ps(tap0, _mm256_loadu_ps(r0 + 8 * i));
                b[i] = _mm256_mul_ps(tap0, _mm256_loadu_ps(r1 + 8 * i));
            }
            const __m256 tap1 = _mm256_set1_ps(kernel[1]);
#pragma GCC unroll 4
            for (int32_t i = 0; i < kPairBlocks; ++i) {
                a[i] = _mm256_fmadd_ps(tap1, _mm256_loadu_ps(r1 + 8 * i), a[i]);
            }
        }
        // Row t + 1 is tap t + 1 of the first window and tap t of the second.
        for (int32_t t = 1; t + 1 < kernel_size; ++t) {
            const __m256 tap = _mm256_set1_ps(kernel[t]);
            const __m256 next = _mm256_set1_ps(kernel[t + 1]);
            const float* r = rows[t + 1] + x;
#pragma GCC unroll 4
            for (int32_t i = 0; i < kPairBlocks; ++i) {
                const __m256 v = _mm256_loadu_ps(r + 8 * i);
                b[i] = _mm256_fmadd_ps(tap, v, b[i]);
                a[i] = _mm256_fmadd_ps(next, v, a[i]);
            }
        }
        {
            const __m256 last = _mm256_set1_ps(kernel[kernel_size - 1]);
            const float* r = rows[kernel_size] + x;
#pragma GCC unroll 4
            for (int32_t i = 0; i < kPairBlocks; ++i) {
                b[i] = _mm256_fmadd_ps(last, _mm256_loadu_ps(r + 8 * i), b[i]);
            }
        }
        store_bytes32(byte_values8<kClamp>(a[0], scale8), byte_values8<kClamp>(a[1], scale8),
                      byte_values8<kClamp>(a[2], scale8), byte_values8<kClamp>(a[3], scale8), out0 + x);
        store_bytes32(byte_values8<kClamp>(b[0], scale8), byte_values8<kClamp>(b[1], scale8),
                      byte_values8<kClamp>(b[2], scale8), byte_values8<kClamp>(b[3], scale8), out1 + x);
    }
    if (x < width) {
        const float* rest[kMaxPairTaps + 1];
        for (int32_t t = 0; t <= kernel_size; ++t) {
            rest[t] = rows[t] + x;
        }
        correlate_column_avx2<kClamp, kTaps>(rest, kernel, kernel_size, scale, out0 + x, width - x);
        correlate_column_avx2<kClamp, kTaps>(rest + 1, kernel, kernel_size, scale, out1 + x, width - x);
    }
}

TESSELO_AVX2_FMA void widen_avx2(const uint8_t* src, float* out, int32_t width) {
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + x));
        _mm256_storeu_ps(out + x, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
    }
    widen_scalar(src, out, x, width);
}

template <bool kClamp, int32_t kTaps>
constexpr RowKernels kAvx2Kernels = {correlate_row_avx2<kClamp, kTaps>, correlate_column_avx2<kClamp, kTaps>,
                                     widen_avx2, correlate_column_pair_avx2<kClamp, kTaps>};

// GCC 12's AVX-512 headers start some intrinsics from an undefined vector and then warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Kernels up to this size take the AVX-512 passes (the column pass hands its last columns on with a copy of
// the row pointers).
constexpr int32_t kMaxTaps = 63;

// Sixteen pixels per vector where AVX-512 is available: the same operations again, twice as wide. Each pass
// is a chain of multiply-adds in tap order, so the width is what speeds it up.
template <bool kClamp> TESSELO_AVX512 inline __m512 clamped_half_up16(__m512 acc, __m512 scale) {
    __m512 v = _mm512_mul_ps(acc, scale);
    if constexpr (kClamp) {
        v = _mm512_max_ps(v, _mm512_setzero_ps()); // NaN gives 0, as in the scalar form
        v = _mm512_min_ps(v, _mm512_set1_ps(255.0f));
    }
    return _mm512_add_ps(v, _mm512_set1_ps(0.5f));
}

template <bool kClamp, int32_t kTaps>
TESSELO_AVX512 void correlate_row_avx512(const float* samples, const float* kernel, int32_t taps_at_run,
                                         float scale, float* out, int32_t width) {
    // A fixed size lets the compiler keep every tap in a register.
    const int32_t kernel_size = kTaps > 0 ? kTaps : taps_at_run;
    const __m512 scale16 = _mm512_set1_ps(scale);
    constexpr int kTruncate = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    int32_t x = 0;
    for (; x + 64 <= width; x += 64) {
        const float* p = samples + x;
        const __m512 tap0 = _mm512_set1_ps(kernel[0]);
        __m512 a0 = _mm512_mul_ps(tap0, _mm512_loadu_ps(p));
        __m512 a1 = _mm512_mul_ps(tap0, _mm512_loadu_ps(p + 16));
        __m512 a2 = _mm512_mul_ps(tap0, _mm512_loadu_ps(p + 32));
        __m512 a3 = _mm512_mul_ps(tap0, _mm512_loadu_ps(p + 48));
        for (int32_t t = 1; t < kernel_size; ++t) {
            const __m512 tap = _mm512_set1_ps(kernel[t]);
            a0 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(p + t), a0);
            a1 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(p + t + 16), a1);
            a2 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(p + t + 32), a2);
            a3 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(p + t + 48), a3);
        }
        _mm512_storeu_ps(out + x, _mm512_roundscale_ps(clamped_half_up16<kClamp>(a0, scale16), kTruncate));
        _mm512_storeu_ps(out + x + 16,
                         _mm512_roundscale_ps(clamped_half_up16<kClamp>(a1, scale16), kTruncate));
        _mm512_storeu_ps(out + x + 32,
                         _mm512_roundscale_ps(clamped_half_up16<kClamp>(a2, scale16), kTruncate));
        _mm512_storeu_ps(out + x + 48,
                         _mm512_roundscale_ps(clamped_half_up16<kClamp>(a3, scale16), kTruncate));
    }
    for (; x + 16 <= width; x += 16) {
        __m512 acc = _mm512_mul_ps(_mm512_set1_ps(kernel[0]), _mm512_loadu_ps(samples + x));
        for (int32_t t = 1; t < kernel_size; ++t) {
            acc = _mm512_fmadd_ps(_mm512_set1_ps(kernel[t]), _mm512_loadu_ps(samples + x + t), acc);
        }
        _mm512_storeu_ps(out + x, _mm512_roundscale_ps(clamped_half_up16<kClamp>(acc, scale16), kTruncate));
    }
    correlate_row_avx2<kClamp, kTaps>(samples + x, kernel, kernel_size, scale, out + x, width - x);
}

// Sixteen bytes from sixteen rounded values (0 to 255, so the saturating narrowing is exact).
template <bool kClamp> TESSELO_AVX512 inline void store_bytes16(__m512 acc, __m512 scale, uint8_t* out) {
    const __m512i values = _mm512_cvttps_epi32(clamped_half_up16<kClamp>(acc, scale));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtusepi32_epi8(values));
}

template <bool kClamp, int32_t kTaps>
TESSELO_AVX512 void correlate_column_avx512(const float* const* rows, const float* kernel,
                                            int32_t taps_at_run, float scale, uint8_t* out, int32_t width) {
    // A fixed size lets the compiler keep every tap in a register.
    const int32_t kernel_size = kTaps > 0 ? kTaps : taps_at_run;
    const __m512 scale16 = _mm512_set1_ps(scale);
    int32_t x = 0;
    for (; x + 64 <= width; x += 64) {
        const __m512 tap0 = _mm512_set1_ps(kernel[0]);
        const float* r = rows[0] + x;
        __m512 a0 = _mm512_mul_ps(tap0, _mm512_loadu_ps(r));
        __m512 a1 = _mm512_mul_ps(tap0, _mm512_loadu_ps(r + 16));
        __m512 a2 = _mm512_mul_ps(tap0, _mm512_loadu_ps(r + 32));
        __m512 a3 = _mm512_mul_ps(tap0, _mm512_loadu_ps(r + 48));
        for (int32_t t = 1; t < kernel_size; ++t) {
            const __m512 tap = _mm512_set1_ps(kernel[t]);
            r = rows[t] + x;
            a0 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(r), a0);
            a1 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(r + 16), a1);
            a2 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(r + 32), a2);
            a3 = _mm512_fmadd_ps(tap, _mm512_loadu_ps(r + 48), a3);
        }
        store_bytes16<kClamp>(a0, scale16, out + x);
        store_bytes16<kClamp>(a1, scale16, out + x + 16);
        store_bytes16<kClamp>(a2, scale16, out + x + 32);
        store_bytes16<kClamp>(a3, scale16, out + x + 48);
    }
    for (; x + 16 <= width; x += 16) {
        __m512 acc = _mm512_mul_ps(_mm512_set1_ps(kernel[0]), _mm512_loadu_ps(rows[0] + x));
        for (int32_t t = 1; t < kernel_size; ++t) {
            acc = _mm512_fmadd_ps(_mm512_set1_ps(kernel[t]), _mm512_loadu_ps(rows[t] + x), acc);
        }
        store_bytes16<kClamp>(acc, scale16, out + x);
    }
    if (x < width) {
        const float* rest[kMaxTaps];
        for (int32_t t = 0; t < kernel_size; ++t) {
            rest[t] = rows[t] + x;
        }
        correlate_column_avx2<kClamp, kTaps>(rest, kernel, kernel_size, scale, out + x, width - x);
    }
}

// The two-row column pass again, sixteen pixels per vector.
template <bool kClamp, int32_t kTaps>
TESSELO_AVX512 void correlate_column_pair_avx512(const float* const* rows, const float* kernel,
                                                 int32_t taps_at_run, float scale, uint8_t* out0,
                                                 uint8_t* out1, int32_t width) {
    const int32_t kernel_size = kTaps > 0 ? kTaps : taps_at_run;
    const __m512 scale16 = _mm512_set1_ps(scale);
    int32_t x = 0;
    for (; x + 16 * kPairBlocks <= width; x += 16 * kPairBlocks) {
        __m512 a[kPairBlocks];
        __m512 b[kPairBlocks];
        {
            const __m512 tap0 = _mm512_set1_ps(kernel[0]);
            const __m512 tap1 = _mm512_set1_ps(kernel[1]);
            const float* r0 = rows[0] + x;
            const float* r1 = rows[1] + x;
#pragma GCC unroll 4
            for (int32_t i = 0; i < kPairBlocks; ++i) {
                const __m512 v = _mm512_loadu_ps(r1 + 16 * i);
                a[i] = _mm512_fmadd_ps(tap1, v, _mm512_mul_ps(tap0, _mm512_loadu_ps(r0 + 16 * i)));
                b[i] = _mm512_mul_ps(tap0, v);
            }
        }
        for (int32_t t = 1; t + 1 < kernel_size; ++t) {
            const __m512 tap = _mm512_set1_ps(kernel[t]);
            const __m512 next = _mm512_set1_ps(kernel[t + 1]);
            const float* r = rows[t + 1] + x;
#pragma GCC unroll 4
            for (int32_t i = 0; i < kPairBlocks; ++i) {
                const __m512 v = _mm512_loadu_ps(r + 16 * i);
                b[i] = _mm512_fmadd_ps(tap, v, b[i]);
                a[i] = _mm512_fmadd_ps(next, v, a[i]);
            }
        }
        {
            const __m512 last = _mm512_set1_ps(kernel[kernel_size - 1]);
            const float* r = rows[kernel_size] + x;
#pragma GCC unroll 4
            for (int32_t i = 0; i < kPairBlocks; ++i) {
                b[i] = _mm512_fmadd_ps(last, _mm512_loadu_ps(r + 16 * i), b[i]);
            }
        }
#pragma GCC unroll 4
        for (int32_t i = 0; i < kPairBlocks; ++i) {
            store_bytes16<kClamp>(a[i], scale16, out0 + x + 16 * i);
            store_bytes16<kClamp>(b[i], scale16, out1 + x + 16 * i);
        }
    }
    if (x < width) {
        const float* rest[kMaxPairTaps + 1];
        for (int32_t t = 0; t <= kernel_size; ++t) {
            rest[t] = rows[t] + x;
        }
        correlate_column_avx512<kClamp, kTaps>(rest, kernel, kernel_size, scale, out0 + x, width - x);
        correlate_column_avx512<kClamp, kTaps>(rest + 1, kernel, kernel_size, scale, out1 + x, width - x);
    }
}

template <bool kClamp, int32_t kTaps>
constexpr RowKernels kAvx512Kernels = {correlate_row_avx512<kClamp, kTaps>,
                                       correlate_column_avx512<kClamp, kTaps>, widen_avx2,
                                       correlate_column_pair_avx512<kClamp, kTaps>};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
constexpr int32_t kMaxTaps = 0;
#endif

#if defined(__x86_64__)
// The kernels of one instruction set for this kernel: the common small sizes get passes of their own.
template <template <bool, int32_t> class Table>
const RowKernels& sized_kernels(int32_t kernel_size, bool clamps) {
    switch (kernel_size) {
    case 3:
        return clamps ? Table<true, 3>::kKernels : Table<false, 3>::kKernels;
    case 5:
        return clamps ? Table<true, 5>::kKernels : Table<false, 5>::kKernels;
    case 7:
        return clamps ? Table<true, 7>::kKernels : Table<false, 7>::kKernels;
    default:
        return clamps ? Table<true, 0>::kKernels : Table<false, 0>::kKernels;
    }
}

template <bool kClamp, int32_t kTaps> struct Avx2Table {
    static constexpr RowKernels kKernels = kAvx2Kernels<kClamp, kTaps>;
};

template <bool kClamp, int32_t kTaps> struct Avx512Table {
    static constexpr RowKernels kKernels = kAvx512Kernels<kClamp, kTaps>;
};
#endif

const RowKernels& row_kernels(int32_t kernel_size, bool clamps) {
#if defined(__x86_64__)
    if (use_avx512() && kernel_size <= kMaxTaps) {
        return sized_kernels<Avx512Table>(kernel_size, clamps);
    }
    if (use_avx2_fma()) {
        return sized_kernels<Avx2Table>(kernel_size, clamps);
    }
#else
    (void)kernel_size;
    (void)clamps;
#endif
    return kScalarKernels;
}

float tap_sum(int32_t kernel_size, const float* kernel) {
    float sum = 0.0f;
    for (int32_t k = 0; k < kernel_size; ++k) {
        sum += kernel[k];
    }
    return sum;
}

// Whether the clamps of the rounding can matter. With finite non-negative taps, a positive tap sum below
// FLT_MAX / 512 and at most kUnclampedTaps of them, every partial sum and scaled sum of bytes is
// finite and non-negative, and the scaled sum exceeds 255 by at most 255 * (3k + 2) * 2^-24 (rounding of the
// sum, of the tap sum, of its reciprocal and of the product), far below the half that would change the
// truncated result. So the clamps change no byte and the passes may leave them out.
constexpr int32_t kUnclampedTaps = 1023;

bool clamps_needed(int32_t kernel_size, const float* kernel, float sum) {
    if (kernel_size > kUnclampedTaps || !(sum > 0.0f) || !(sum < std::numeric_limits<float>::max() / 512)) {
        return true;
    }
    return !std::all_of(kernel, kernel + kernel_size,
                        [](float tap) { return tap >= 0.0f && std::isfinite(tap); });
}

// The checks of one pass; the row and the column pass make the same two, each logging its own line.
bool pass_accepts(int32_t width, int32_t height, int32_t kernel_size) {
    if (kernel_size % 2 == 0) {
        log_print("kernel size must be odd!\n");
        return false;
    }
    if (width < kernel_size || height < kernel_size) {
        log_print("image size too small!\n");
        return false;
    }
    return true;
}

constexpr uintptr_t kLineBytes = 64;
constexpr size_t kLineFloats = kLineBytes / sizeof(float);
// Columns per call of the column pass: a multiple of every pass's step.
constexpr int32_t kColumnPiece = 512;

// Separable correlation with an odd float kernel and a replicated border; the plane is at least
// kernel-size in both dimensions.
void filter_separable(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t kernel_size,
                      const float* kernel) {
    const float sum = tap_sum(kernel_size, kernel);
    const RowKernels& kernels = row_kernels(kernel_size, clamps_needed(kernel_size, kernel, sum));
    const float scale = 1.0f / sum;
    const int32_t radius = (kernel_size - 1) / 2;
    const size_t w = static_cast<size_t>(width);
    // The widened row and the ring rows start on cache lines, so the vector stores of both passes and the
    // column pass's loads never straddle two lines.
    const auto line_aligned = [](float* p) {
        return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(p) + kLineBytes - 1) &
                                        ~(kLineBytes - 1));
    };
    const size_t stride = (w + kLineFloats - 1) / kLineFloats * kLineFloats;
    std::vector<float> padded_storage(w + 2 * radius + kLineFloats);
    float* const samples = line_aligned(padded_storage.data() + radius);
    float* const padded = samples - radius;
    // With the pair pass, two output rows at a time: the ring holds one row more.
    const bool pairs =
        kernels.correlate_column_pair != nullptr && kernel_size >= 3 && kernel_size <= kMaxPairTaps;
    const int32_t ring_rows = kernel_size + (pairs ? 1 : 0);
    std::vector<float> ring_storage(stride * ring_rows + kLineFloats);
    float* const ring = line_aligned(ring_storage.data());
    std::vector<const float*> window(static_cast<size_t>(ring_rows));
    std::vector<const float*> shifted(static_cast<size_t>(ring_rows));
    const auto slot = [&](int32_t row) { return ring + static_cast<size_t>(row % ring_rows) * stride; };
    int32_t produced = 0;
    for (int32_t y = 0; y < height;) {
        const int32_t outputs = pairs && y + 1 < height ? 2 : 1;
        for (const int32_t needed = std::min(y + outputs - 1 + radius, height - 1); produced <= needed;
             ++produced) {
            const uint8_t* row = src + static_cast<size_t>(produced) * w;
            std::fill_n(padded, radius, static_cast<float>(row[0]));
            kernels.widen(row, samples, width);
            std::fill_n(samples + width, radius, static_cast<float>(row[width - 1]));
            kernels.correlate_row(padded, kernel, kernel_size, scale, slot(produced), width);
        }
        for (int32_t t = 0; t < kernel_size + outputs - 1; ++t) {
            window[t] = slot(std::clamp(y - radius + t, 0, height - 1));
        }
        // The source rows widened next are fetched while the column pass runs: they are the only reads from
        // memory, and the hardware prefetcher starts on a row only once it is being read. The column pass
        // goes in pieces with a share of those fetches before each, because a burst of them fills the queue
        // of outstanding misses and stalls the loop that issues them.
        const char* next = reinterpret_cast<const char*>(src + static_cast<size_t>(produced) * w);
        // Those rows are consecutive: a piece of the column pass takes that many times its width of them.
        const size_t rows_ahead = static_cast<size_t>(std::clamp(height - produced, 0, outputs));
        for (int32_t x = 0; x < width; x += kColumnPiece) {
            const int32_t piece = std::min(kColumnPiece, width - x);
            const size_t fetch_end = static_cast<size_t>(x + piece) * rows_ahead;
            for (size_t offset = static_cast<size_t>(x) * rows_ahead; offset < fetch_end;
                 offset += kLineBytes) {
                __builtin_prefetch(next + offset);
            }
            const float* const* rows = window.data();
            if (x > 0) {
                for (int32_t t = 0; t < kernel_size + outputs - 1; ++t) {
                    shifted[t] = window[t] + x;
                }
                rows = shifted.data();
            }
            uint8_t* out = dst + static_cast<size_t>(y) * w + x;
            if (outputs == 2) {
                kernels.correlate_column_pair(rows, kernel, kernel_size, scale, out, out + w, piece);
            } else {
                kernels.correlate_column(rows, kernel, kernel_size, scale, out, piece);
            }
        }
        y += outputs;
    }
}

// Byte rows of the 1 2 1 / 4 pass; edges replicate the outermost sample.
TESSELO_MULTI_TARGET
void binomial3_row(const uint8_t* __restrict p, uint8_t* __restrict t, int32_t width) {
    const int32_t last = width - 1;
    t[0] = static_cast<uint8_t>((3 * p[0] + p[std::min(1, last)]) >> 2);
    for (int32_t x = 1; x < last; ++x) {
        t[x] = static_cast<uint8_t>((p[x - 1] + 2 * p[x] + p[x + 1]) >> 2);
    }
    if (last > 0) {
        t[last] = static_cast<uint8_t>((p[last - 1] + 3 * p[last]) >> 2);
    }
}

TESSELO_MULTI_TARGET
void binomial3_combine(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c,
                       uint8_t* __restrict out, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = static_cast<uint8_t>((a[x] + 2 * b[x] + c[x]) >> 2);
    }
}

// Byte rows of the 1 4 6 4 1 / 16 pass; the two samples at each end take the clamped form.
TESSELO_MULTI_TARGET
void binomial5_row(const uint8_t* __restrict p, uint8_t* __restrict t, int32_t width) {
    const int32_t last = width - 1;
    const auto clamped = [&](int32_t x) {
        const auto at = [&](int32_t i) { return static_cast<int32_t>(p[std::clamp(i, 0, last)]); };
        return static_cast<uint8_t>((at(x - 2) + 4 * at(x - 1) + 6 * at(x) + 4 * at(x + 1) + at(x + 2)) >> 4);
    };
    const int32_t interior_end = width - 2;
    for (int32_t x = 0; x < std::min(2, width); ++x) {
        t[x] = clamped(x);
    }
    for (int32_t x = 2; x < interior_end; ++x) {
        t[x] = static_cast<uint8_t>((p[x - 2] + 4 * p[x - 1] + 6 * p[x] + 4 * p[x + 1] + p[x + 2]) >> 4);
    }
    for (int32_t x = std::max(2, interior_end); x < width; ++x) {
        t[x] = clamped(x);
    }
}

TESSELO_MULTI_TARGET
void binomial5_combine(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c,
                       const uint8_t* __restrict d, const uint8_t* __restrict e, uint8_t* __restrict out,
                       int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = static_cast<uint8_t>((a[x] + 4 * b[x] + 6 * c[x] + 4 * d[x] + e[x]) >> 4);
    }
}

} // namespace

void gaussian_blur(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t kernel_size,
                   float sigma) {
    const int32_t k = kernel_size > 3 ? kernel_size : 3;
    if (!(sigma > 0.0f)) {
        sigma = static_cast<float>(0.15 * (k - 1) + 0.5);
    }
    // Taps exp(-i^2 / 2 sigma^2) / (sigma sqrt(2 pi)); only their shape matters, the passes divide by the
    // sum. A size the passes will refuse gets no kernel (they log and never read it).
    std::vector<float> kernel;
    if (k % 2 == 1 && k <= width && k <= height) {
        const int32_t radius = k / 2;
        kernel.resize(static_cast<size_t>(2 * radius + 1));
        const double norm = 0.3989422804014322 * (1.0 / static_cast<double>(sigma));
        for (int32_t i = -radius; i <= radius; ++i) {
            const float e =
                std::exp(static_cast<float>(-static_cast<int64_t>(i) * i) * 0.5f / (sigma * sigma));
            kernel[radius + i] = static_cast<float>(static_cast<double>(e) * norm);
        }
    }
    const bool rows_accepted = pass_accepts(width, height, k);
    const bool columns_accepted = pass_accepts(width, height, k);
    if (rows_accepted && columns_accepted) {
        filter_separable(src, dst, width, height, k, kernel.data());
    }
}

void gaussian_blur_3x3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                       int32_t dst_stride) {
    if (width < 1 || height < 1) {
        return;
    }
    const size_t w = static_cast<size_t>(width);
    auto tmp = std::make_unique_for_overwrite<uint8_t[]>(w * height);
    for (int32_t y = 0; y < height; ++y) {
        binomial3_row(src + static_cast<std::ptrdiff_t>(y) * src_stride, tmp.get() + y * w, width);
    }
    const auto row = [&](int32_t r) { return tmp.get() + std::clamp(r, 0, height - 1) * w; };
    for (int32_t y = 0; y < height; ++y) {
        binomial3_combine(row(y - 1), row(y), row(y + 1), dst + static_cast<std::ptrdiff_t>(y) * dst_stride,
                          width);
    }
}

void gaussian_blur_5x5(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        return;
    }
    const size_t w = static_cast<size_t>(width);
    auto tmp = std::make_unique_for_overwrite<uint8_t[]>(w * height);
    for (int32_t y = 0; y < height; ++y) {
        binomial5_row(src + y * w, tmp.get() + y * w, width);
    }
    const auto row = [&](int32_t r) { return tmp.get() + std::clamp(r, 0, height - 1) * w; };
    for (int32_t y = 0; y < height; ++y) {
        binomial5_combine(row(y - 2), row(y - 1), row(y), row(y + 1), row(y + 2), dst + y * w, width);
    }
}

} // namespace TESSELO
