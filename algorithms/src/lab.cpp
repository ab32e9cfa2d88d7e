#include <tesselo/lab.h>
#include <tesselo/utilities.h>

#include "cpu_dispatch.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace TESSELO {
namespace {

constexpr int kGammaSize = 256;
constexpr int kCubeRootSize = 1500;
constexpr int kLabPlane = 65536;
constexpr int kInverseGammaSize = 4096;

// sRGB byte to linear light: ((c / 255 + 0.055) / 1.055)^2.4 above the knee, c / 255 / 12.92 below.
float linearise(int c) {
    const float value = static_cast<float>(c);
    if (value * (1.0f / 255.0f) > 0.04045f) {
        return std::pow(std::fma(value, 0.003717127f, 0.052132703f), 2.4f);
    }
    return value * 0.000303527f;
}

// Inverse of the Lab companding function f: t^3 above 6/29, the linear segment below.
float uncompand(float t) {
    return t > 0.206896f ? t * t * t : std::fma(t, 0.1284185f, -0.017712897f);
}

int32_t scaled_to_byte_range(float value) {
    return static_cast<int32_t>(std::fma(value, 255.0f, 0.5f));
}

// The per-call table copies (about 520 KB for the inverse set: too much for a thread's stack).
struct ForwardTables {
    int32_t gamma[kGammaSize];
    int32_t cube_root[kCubeRootSize];
    // The gamma entries as 16-bit words, for lookups from vector registers; only when every entry fits.
    uint16_t gamma16[kGammaSize];
    bool gamma16_exact;
};

void fill_gamma16(ForwardTables& t) {
    t.gamma16_exact =
        std::all_of(t.gamma, t.gamma + kGammaSize, [](int32_t v) { return v >= 0 && v <= 65535; });
    for (int i = 0; i < kGammaSize; ++i) {
        t.gamma16[i] = static_cast<uint16_t>(t.gamma[i]);
    }
}

struct InverseTables {
    int32_t y[256];
    int32_t x[kLabPlane];
    int32_t z[kLabPlane];
    uint16_t inverse_gamma[kInverseGammaSize];
};

std::unique_ptr<ForwardTables> forward_tables(const void* gamma, const void* cube_root) {
    auto tables = std::make_unique<ForwardTables>();
    if (gamma != nullptr && cube_root != nullptr) {
        std::memcpy(tables->gamma, gamma, sizeof tables->gamma);
        std::memcpy(tables->cube_root, cube_root, sizeof tables->cube_root);
    } else {
        init_rgb_to_lab_fast(tables->gamma, tables->cube_root);
    }
    fill_gamma16(*tables);
    return tables;
}

std::unique_ptr<InverseTables> inverse_tables(const void* y, const void* x, const void* z,
                                              const void* inverse_gamma) {
    auto tables = std::make_unique<InverseTables>();
    if (y != nullptr && x != nullptr && z != nullptr && inverse_gamma != nullptr) {
        std::memcpy(tables->y, y, sizeof tables->y);
        std::memcpy(tables->x, x, sizeof tables->x);
        std::memcpy(tables->z, z, sizeof tables->z);
        std::memcpy(tables->inverse_gamma, inverse_gamma, sizeof tables->inverse_gamma);
    } else {
        init_lab_to_rgb_fast(tables->y, tables->x, tables->z, tables->inverse_gamma);
    }
    return tables;
}

uint8_t clamp_byte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// One pixel of the fast forward conversion: XYZ in 10 fractional bits from the gamma table, f(XYZ) in 20
// from the cube-root table, L rounded to a whole number before it is scaled to a byte.
inline void lab_from_linear(const ForwardTables& t, int32_t r, int32_t g, int32_t b, uint8_t* out) {
    const int32_t x = (432488 * r + 374949 * g + 189187 * b + 524288) >> 20;
    const int32_t y = (223001 * r + 749899 * g + 75674 * b + 524288) >> 20;
    const int32_t z = (20273 * r + 124982 * g + 996385 * b + 524288) >> 20;
    const int32_t fx = t.cube_root[x];
    const int32_t fy = t.cube_root[y];
    const int32_t fz = t.cube_root[z];
    const int32_t lightness = (116 * fy + 512) >> 20;
    out[0] = clamp_byte((255 * lightness - 4080) / 100);
    out[1] = clamp_byte(((500 * (fx - fy) + 512) >> 20) + 128);
    out[2] = clamp_byte(((200 * (fy - fz) + 512) >> 20) + 128);
}

#if defined(__x86_64__)
// Eight pixels per step on AVX2 machines: the integer steps of lab_from_linear on eight lanes, the table
// lookups as gathers or as eight scalar loads (use_gathers() decides). L's division by 100 becomes a multiply
// and shift, exact for numerators below 43690; a negative numerator gives 0 and one of 25500 or more gives
// 255 either way, so clamping the numerator to 0..43600 first keeps every byte equal to the scalar one.

TESSELO_AVX2 inline __m256i clamp_bytes8(__m256i v) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

TESSELO_AVX2 inline __m256i weighted_sum8(__m256i r, __m256i g, __m256i b, int32_t kr, int32_t kg,
                                          int32_t kb) {
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(kr)),
                                                          _mm256_mullo_epi32(g, _mm256_set1_epi32(kg))),
                                         _mm256_mullo_epi32(b, _mm256_set1_epi32(kb)));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(524288)), 20);
}

TESSELO_AVX2 inline __m256i opponent8(__m256i first, __m256i second, int32_t k) {
    const __m256i scaled = _mm256_mullo_epi32(_mm256_sub_epi32(first, second), _mm256_set1_epi32(k));
    const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(scaled, _mm256_set1_epi32(512)), 20);
    return clamp_bytes8(_mm256_add_epi32(shifted, _mm256_set1_epi32(128)));
}

// Eight table entries, one per 32-bit index lane: the processor's gather instruction.
struct HardwareGather {
    TESSELO_AVX2 static __m256i load(const int32_t* table, __m256i index) {
        return _mm256_i32gather_epi32(table, index, 4);
    }
};

// The same with eight scalar loads: the indices leave the register as four 64-bit pairs.
struct ScalarGather {
    TESSELO_AVX2 static __m256i load(const int32_t* table, __m256i index) {
        const __m128i low = _mm256_castsi256_si128(index);
        const __m128i high = _mm256_extracti128_si256(index, 1);
        const auto p0 = static_cast<uint64_t>(_mm_cvtsi128_si64(low));
        const auto p1 = static_cast<uint64_t>(_mm_extract_epi64(low, 1));
        const auto p2 = static_cast<uint64_t>(_mm_cvtsi128_si64(high));
        const auto p3 = static_cast<uint64_t>(_mm_extract_epi64(high, 1));
        const auto at = [table](uint64_t pair, int half) {
            return table[static_cast<uint32_t>(pair >> (32 * half))];
        };
        return _mm256_setr_epi32(at(p0, 0), at(p0, 1), at(p1, 0), at(p1, 1), at(p2, 0), at(p2, 1), at(p3, 0),
                                 at(p3, 1));
    }
};

// Eight pixels given as their R, G and B bytes (one per 32-bit lane) to 24 contiguous Lab bytes.
// The same from the eight pixels' linear R, G and B (gamma table entries).
template <typename Gather>
TESSELO_AVX2 inline void lab8_from_linear_avx2(const ForwardTables& t, __m256i r, __m256i g, __m256i b,
                                               uint8_t* d) {
    const __m256i fx = Gather::load(t.cube_root, weighted_sum8(r, g, b, 432488, 374949, 189187));
    const __m256i fy = Gather::load(t.cube_root, weighted_sum8(r, g, b, 223001, 749899, 75674));
    const __m256i fz = Gather::load(t.cube_root, weighted_sum8(r, g, b, 20273, 124982, 996385));
    const __m256i lightness = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(fy, _mm256_set1_epi32(116)), _mm256_set1_epi32(512)), 20);
    __m256i numerator =
        _mm256_sub_epi32(_mm256_mullo_epi32(lightness, _mm256_set1_epi32(255)), _mm256_set1_epi32(4080));
    numerator =
        _mm256_min_epi32(_mm256_max_epi32(numerator, _mm256_setzero_si256()), _mm256_set1_epi32(43600));
    const __m256i l =
        clamp_bytes8(_mm256_srli_epi32(_mm256_mullo_epi32(numerator, _mm256_set1_epi32(5243)), 19));
    const __m256i a = opponent8(fx, fy, 500);
    const __m256i bb = opponent8(fy, fz, 200);
    // L | a << 8 | b << 16 per lane, then the low three bytes of each lane, four pixels per 128-bit half.
    const __m256i packed =
        _mm256_or_si256(_mm256_or_si256(l, _mm256_slli_epi32(a, 8)), _mm256_slli_epi32(bb, 16));
    const __m256i triples =
        _mm256_shuffle_epi8(packed, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                     0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    alignas(32) uint8_t bytes[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), triples);
    std::memcpy(d, bytes, 12);
    std::memcpy(d + 12, bytes + 16, 12);
}

template <typename Gather>
TESSELO_AVX2 inline void lab8_avx2(const ForwardTables& t, __m256i red, __m256i green, __m256i blue,
                                   uint8_t* d) {
    lab8_from_linear_avx2<Gather>(t, Gather::load(t.gamma, red), Gather::load(t.gamma, green),
                                  Gather::load(t.gamma, blue), d);
}

// Gamma entries of the bytes q[0], q[step], ..., q[7 * step], loaded one by one straight from the pixels.
TESSELO_AVX2 inline __m256i gamma8(const int32_t* gamma, const uint8_t* q, int step) {
    return _mm256_setr_epi32(gamma[q[0]], gamma[q[step]], gamma[q[2 * step]], gamma[q[3 * step]],
                             gamma[q[4 * step]], gamma[q[5 * step]], gamma[q[6 * step]], gamma[q[7 * step]]);
}

// Eight bytes picked from two 16-byte registers, widened to one per 32-bit lane.
TESSELO_AVX2 inline __m256i pick_bytes8(__m128i low, __m128i high, __m128i low_mask, __m128i high_mask) {
    return _mm256_cvtepu8_epi32(
        _mm_or_si128(_mm_shuffle_epi8(low, low_mask), _mm_shuffle_epi8(high, high_mask)));
}

// Pixels [0, count) of a row of three-byte pixels; returns how many it converted (a multiple of eight).
template <typename Gather>
TESSELO_AVX2 int32_t rgb_row_to_lab_avx2(const uint8_t* s, uint8_t* d, const ForwardTables& t,
                                         int32_t count) {
    // Bytes 0..15 and 16..23 of eight pixels, picked apart into eight R, eight G and eight B bytes.
    const __m128i red_low = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i red_high = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i green_low = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i green_high = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i blue_low = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i blue_high = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    int32_t x = 0;
    if constexpr (std::is_same_v<Gather, ScalarGather>) {
        for (; x + 8 <= count; x += 8) {
            const uint8_t* p = s + 3 * static_cast<size_t>(x);
            lab8_from_linear_avx2<Gather>(t, gamma8(t.gamma, p, 3), gamma8(t.gamma, p + 1, 3),
                                          gamma8(t.gamma, p + 2, 3), d + 3 * static_cast<size_t>(x));
        }
        return x;
    }
    for (; x + 8 <= count; x += 8) {
        const uint8_t* p = s + 3 * static_cast<size_t>(x);
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
        lab8_avx2<Gather>(t, pick_bytes8(low, high, red_low, red_high),
                          pick_bytes8(low, high, green_low, green_high),
                          pick_bytes8(low, high, blue_low, blue_high), d + 3 * static_cast<size_t>(x));
    }
    return x;
}

// The same for four-byte pixels, R in byte `red` and B in byte 2 - red.
template <typename Gather>
TESSELO_AVX2 int32_t rgba_row_to_lab_avx2(const uint8_t* s, uint8_t* d, const ForwardTables& t, int32_t count,
                                          int red) {
    const __m256i low_byte = _mm256_set1_epi32(0xFF);
    int32_t x = 0;
    if constexpr (std::is_same_v<Gather, ScalarGather>) {
        for (; x + 8 <= count; x += 8) {
            const uint8_t* p = s + 4 * static_cast<size_t>(x);
            lab8_from_linear_avx2<Gather>(t, gamma8(t.gamma, p + red, 4), gamma8(t.gamma, p + 1, 4),
                                          gamma8(t.gamma, p + 2 - red, 4), d + 3 * static_cast<size_t>(x));
        }
        return x;
    }
    for (; x + 8 <= count; x += 8) {
        const __m256i pixels =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * static_cast<size_t>(x)));
        const __m256i first = _mm256_and_si256(pixels, low_byte);
        const __m256i green = _mm256_and_si256(_mm256_srli_epi32(pixels, 8), low_byte);
        const __m256i third = _mm256_and_si256(_mm256_srli_epi32(pixels, 16), low_byte);
        lab8_avx2<Gather>(t, red == 0 ? first : third, green, red == 0 ? third : first,
                          d + 3 * static_cast<size_t>(x));
    }
    return x;
}

// Thirty-two pixels per step on AVX-512 machines with VBMI: the R, G and B bytes picked apart by byte
// permutes, the gamma entries looked up from registers (the 16-bit table in eight vectors, four 64-entry
// permutes and two selects by the index's top bits), then the integer steps of the AVX2 code on sixteen
// lanes.

// GCC 12's AVX-512 headers start some intrinsics from an undefined vector and then warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

struct ByteIndices {
    alignas(64) uint8_t v[64];
};

constexpr ByteIndices channel_bytes(int channel) {
    ByteIndices b{};
    for (int i = 0; i < 32; ++i) {
        b.v[i] = static_cast<uint8_t>(3 * i + channel);
    }
    return b;
}

// Bytes 0 1 2 of each 32-bit lane, in order: sixteen Lab triples from sixteen L | a << 8 | b << 16 lanes.
constexpr ByteIndices triple_bytes() {
    ByteIndices b{};
    for (int j = 0; j < 48; ++j) {
        b.v[j] = static_cast<uint8_t>(4 * (j / 3) + j % 3);
    }
    return b;
}

constexpr ByteIndices kRedBytes = channel_bytes(0);
constexpr ByteIndices kGreenBytes = channel_bytes(1);
constexpr ByteIndices kBlueBytes = channel_bytes(2);
constexpr ByteIndices kTripleBytes = triple_bytes();

struct HardwareGather16 {
    TESSELO_AVX512_VBMI static __m512i load(const int32_t* table, __m512i index) {
        return _mm512_i32gather_epi32(index, table, 4);
    }
};

struct ScalarGather16 {
    TESSELO_AVX512_VBMI static __m512i load(const int32_t* table, __m512i index) {
        alignas(64) int32_t at[16];
        _mm512_store_si512(at, index);
        return _mm512_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]],
                                 table[at[5]], table[at[6]], table[at[7]], table[at[8]], table[at[9]],
                                 table[at[10]], table[at[11]], table[at[12]], table[at[13]], table[at[14]],
                                 table[at[15]]);
    }
};

template <typename Gather> struct Wide;
template <> struct Wide<HardwareGather> { using Gather = HardwareGather16; };
template <> struct Wide<ScalarGather> { using Gather = ScalarGather16; };

// Thirty-two 16-bit gamma entries for the bytes in the 16-bit lanes of index.
TESSELO_AVX512_VBMI inline __m512i gamma32(const __m512i* table, __m512i index) {
    const __m512i first = _mm512_permutex2var_epi16(table[0], index, table[1]);
    const __m512i second = _mm512_permutex2var_epi16(table[2], index, table[3]);
    const __m512i third = _mm512_permutex2var_epi16(table[4], index, table[5]);
    const __m512i fourth = _mm512_permutex2var_epi16(table[6], index, table[7]);
    const __mmask32 above63 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(64));
    const __mmask32 above127 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(128));
    return _mm512_mask_blend_epi16(above127, _mm512_mask_blend_epi16(above63, first, second),
                                   _mm512_mask_blend_epi16(above63, third, fourth));
}

// The gamma entries of one channel of 32 pixels, whose 96 bytes are low (64) and high (32).
TESSELO_AVX512_VBMI inline __m512i channel_gamma32(const __m512i* table, __m512i low, __m512i high,
                                                   __m512i channel_bytes) {
    const __m512i picked = _mm512_permutex2var_epi8(low, channel_bytes, high);
    return gamma32(table, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(picked)));
}

TESSELO_AVX512_VBMI inline __m512i clamp_bytes16(__m512i v) {
    return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

TESSELO_AVX512_VBMI inline __m512i weighted_sum16(__m512i r, __m512i g, __m512i b, int32_t kr, int32_t kg,
                                                  int32_t kb) {
    const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(r, _mm512_set1_epi32(kr)),
                                                          _mm512_mullo_epi32(g, _mm512_set1_epi32(kg))),
                                         _mm512_mullo_epi32(b, _mm512_set1_epi32(kb)));
    return _mm512_srai_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(524288)), 20);
}

TESSELO_AVX512_VBMI inline __m512i opponent16(__m512i first, __m512i second, int32_t k) {
    const __m512i scaled = _mm512_mullo_epi32(_mm512_sub_epi32(first, second), _mm512_set1_epi32(k));
    const __m512i shifted = _mm512_srai_epi32(_mm512_add_epi32(scaled, _mm512_set1_epi32(512)), 20);
    return clamp_bytes16(_mm512_add_epi32(shifted, _mm512_set1_epi32(128)));
}

// Sixteen pixels from their linear R, G and B (one per 32-bit lane) to 48 contiguous Lab bytes.
template <typename Gather>
TESSELO_AVX512_VBMI inline void lab16_from_linear(const ForwardTables& t, __m512i r, __m512i g, __m512i b,
                                                  uint8_t* d) {
    const __m512i fx = Gather::load(t.cube_root, weighted_sum16(r, g, b, 432488, 374949, 189187));
    const __m512i fy = Gather::load(t.cube_root, weighted_sum16(r, g, b, 223001, 749899, 75674));
    const __m512i fz = Gather::load(t.cube_root, weighted_sum16(r, g, b, 20273, 124982, 996385));
    const __m512i lightness = _mm512_srai_epi32(
        _mm512_add_epi32(_mm512_mullo_epi32(fy, _mm512_set1_epi32(116)), _mm512_set1_epi32(512)), 20);
    __m512i numerator =
        _mm512_sub_epi32(_mm512_mullo_epi32(lightness, _mm512_set1_epi32(255)), _mm512_set1_epi32(4080));
    numerator =
        _mm512_min_epi32(_mm512_max_epi32(numerator, _mm512_setzero_si512()), _mm512_set1_epi32(43600));
    const __m512i l =
        clamp_bytes16(_mm512_srli_epi32(_mm512_mullo_epi32(numerator, _mm512_set1_epi32(5243)), 19));
    const __m512i a = opponent16(fx, fy, 500);
    const __m512i bb = opponent16(fy, fz, 200);
    const __m512i packed =
        _mm512_or_si512(_mm512_or_si512(l, _mm512_slli_epi32(a, 8)), _mm512_slli_epi32(bb, 16));
    const __m512i triples = _mm512_permutexvar_epi8(_mm512_load_si512(kTripleBytes.v), packed);
    _mm512_mask_storeu_epi8(d, (__mmask64{1} << 48) - 1, triples);
}

// Pixels [0, count) of a row of three-byte pixels, thirty-two at a time; returns how many it converted.
template <typename Gather>
TESSELO_AVX512_VBMI int32_t rgb_row_to_lab_avx512(const uint8_t* s, uint8_t* d, const ForwardTables& t,
                                                  int32_t count) {
    __m512i table[8];
    for (int k = 0; k < 8; ++k) {
        table[k] = _mm512_loadu_si512(t.gamma16 + 32 * k);
    }
    const __m512i red_bytes = _mm512_load_si512(kRedBytes.v);
    const __m512i green_bytes = _mm512_load_si512(kGreenBytes.v);
    const __m512i blue_bytes = _mm512_load_si512(kBlueBytes.v);
    int32_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const uint8_t* p = s + 3 * static_cast<size_t>(x);
        // Ninety-six bytes: the last 32 through a masked load, so nothing past the pixels is read.
        const __m512i low = _mm512_loadu_si512(p);
        const __m512i high = _mm512_maskz_loadu_epi8(0xFFFFFFFFull, p + 64);
        const __m512i red = channel_gamma32(table, low, high, red_bytes);
        const __m512i green = channel_gamma32(table, low, high, green_bytes);
        const __m512i blue = channel_gamma32(table, low, high, blue_bytes);
        uint8_t* out = d + 3 * static_cast<size_t>(x);
        lab16_from_linear<Gather>(t, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(red)),
                                  _mm512_cvtepu16_epi32(_mm512_castsi512_si256(green)),
                                  _mm512_cvtepu16_epi32(_mm512_castsi512_si256(blue)), out);
        lab16_from_linear<Gather>(t, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(red, 1)),
                                  _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(green, 1)),
                                  _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(blue, 1)), out + 48);
    }
    return x;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// How a band converts: portable code only, or eight pixels at a time with either kind of table lookup.
enum class ForwardPath { kPortable, kGathers, kScalarLoads };

// Whether a band of three-byte pixels starts with the AVX-512 steps.
bool wide_rows(const ForwardTables& t) {
#if defined(__x86_64__)
    return t.gamma16_exact && use_avx512_vbmi();
#else
    (void)t;
    return false;
#endif
}

ForwardPath forward_path() {
    if (!use_avx2()) {
        return ForwardPath::kPortable;
    }
    return use_gathers() ? ForwardPath::kGathers : ForwardPath::kScalarLoads;
}

void rgb_to_lab_fast_block(const uint8_t* src, uint8_t* dst, const ForwardTables& t, int32_t first,
                           int32_t end, int32_t width, ForwardPath path) {
    const bool wide = path != ForwardPath::kPortable && wide_rows(t);
    for (int32_t row = first; row < end; ++row) {
        const size_t offset = static_cast<size_t>(row) * width * 3;
        const uint8_t* s = src + offset;
        uint8_t* d = dst + offset;
        int32_t col = 0;
#if defined(__x86_64__)
        const auto convert = [&]<typename Gather>(Gather) {
            if (wide) {
                col = rgb_row_to_lab_avx512<typename Wide<Gather>::Gather>(s, d, t, width);
            }
            col += rgb_row_to_lab_avx2<Gather>(s + 3 * static_cast<size_t>(col),
                                               d + 3 * static_cast<size_t>(col), t, width - col);
        };
        if (path == ForwardPath::kGathers) {
            convert(HardwareGather{});
        } else if (path == ForwardPath::kScalarLoads) {
            convert(ScalarGather{});
        }
#endif
        for (s += 3 * col, d += 3 * col; col < width; ++col, s += 3, d += 3) {
            lab_from_linear(t, t.gamma[s[0]], t.gamma[s[1]], t.gamma[s[2]], d);
        }
    }
}

void rgb_to_lab_c4_c3_block(const uint8_t* src, uint8_t* dst, const ForwardTables& t, int32_t first,
                            int32_t end, int32_t width, int32_t src_stride, int32_t order, ForwardPath path) {
    const int red = order == 1 ? 2 : 0;
    const int blue = 2 - red;
    for (int32_t row = first; row < end; ++row) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(row) * src_stride;
        uint8_t* d = dst + static_cast<size_t>(row) * width * 3;
        int32_t col = 0;
#if defined(__x86_64__)
        if (path == ForwardPath::kGathers) {
            col = rgba_row_to_lab_avx2<HardwareGather>(s, d, t, width, red);
        } else if (path == ForwardPath::kScalarLoads) {
            col = rgba_row_to_lab_avx2<ScalarGather>(s, d, t, width, red);
        }
#endif
        for (s += 4 * col, d += 3 * col; col < width; ++col, s += 4, d += 3) {
            lab_from_linear(t, t.gamma[s[red]], t.gamma[s[1]], t.gamma[s[blue]], d);
        }
    }
}

// One pixel of the fast inverse: XYZ from the tables, linear RGB indices in 12 bits, then the inverse gamma.
inline void rgb_from_lab(const InverseTables& t, const uint8_t* lab, uint8_t& r, uint8_t& g, uint8_t& b) {
    const int32_t x = t.x[lab[0] * 256 + lab[1]];
    const int32_t y = t.y[lab[0]];
    const int32_t z = t.z[lab[0] * 256 + lab[2]];
    const auto index = [](int32_t v) { return std::clamp(v >> 6, 0, kInverseGammaSize - 1); };
    r = static_cast<uint8_t>(t.inverse_gamma[index(3318 * x - 1574 * y - 510 * z)]);
    g = static_cast<uint8_t>(t.inverse_gamma[index(-992 * x + 1921 * y + 42 * z)]);
    b = static_cast<uint8_t>(t.inverse_gamma[index(57 * x - 209 * y + 1082 * z)]);
}

void lab_to_rgb_fast_block(const uint8_t* src, uint8_t* dst, const InverseTables& t, int32_t first,
                           int32_t end, int32_t width, const uint8_t* mask) {
    for (int32_t row = first; row < end; ++row) {
        const size_t offset = static_cast<size_t>(row) * width;
        const uint8_t* s = src + offset * 3;
        uint8_t* d = dst + offset * 3;
        const uint8_t* m = mask + offset;
        for (int32_t col = 0; col < width; ++col, s += 3, d += 3) {
            if (m[col] != 0) {
                rgb_from_lab(t, s, d[0], d[1], d[2]);
            }
        }
    }
}

void lab_to_rgb_c3_c4_block(const uint8_t* src, uint8_t* dst, const InverseTables& t, int32_t first,
                            int32_t end, int32_t width, int32_t dst_stride, int32_t order) {
    const int red = order == 1 ? 2 : 0;
    const int blue = 2 - red;
    for (int32_t row = first; row < end; ++row) {
        const uint8_t* s = src + static_cast<size_t>(row) * width * 3;
        uint8_t* d = dst + static_cast<ptrdiff_t>(row) * dst_stride;
        for (int32_t col = 0; col < width; ++col, s += 3, d += 4) {
            rgb_from_lab(t, s, d[red], d[1], d[blue]);
        }
    }
}

// Runs band(first, end) for `threads` equal bands of rows (the last may be shorter, trailing ones empty), one
// thread each, and joins them in start order. A band whose thread cannot be started runs on the caller's
// thread instead, so the conversion completes either way.
template <typename Band> void run_in_bands(int32_t height, int32_t threads, const Band& band) {
    int32_t count = threads;
    if (count < 1) {
        count = std::clamp(get_cpu_core_num(), 1, 4);
    }
    const int32_t rows = height / count + (height % count != 0 ? 1 : 0);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const int64_t first64 = static_cast<int64_t>(i) * rows;
        const int32_t first = static_cast<int32_t>(std::min<int64_t>(first64, height));
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(first64 + rows, height));
        try {
            workers.emplace_back([&band, first, end] { band(first, end); });
        } catch (const std::system_error&) {
            band(first, end);
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

} // namespace

void rgb_to_lab(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        return;
    }
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        const float r = linearise(src[3 * i]);
        const float g = linearise(src[3 * i + 1]);
        const float b = linearise(src[3 * i + 2]);
        const float x = std::fma(0.180423f, b, std::fma(0.35758f, g, 0.412453f * r));
        const float y = std::fma(0.072169f, b, std::fma(0.71516f, g, 0.212671f * r));
        const float z = std::fma(0.950227f, b, std::fma(0.119193f, g, 0.019334f * r));
        // Divided by the D65 white point; the linear segments fold that factor into their slopes.
        const float xn = x * 1.0521111f;
        const float zn = z * 0.918417f;
        const float fx = xn > 0.008856f ? std::cbrt(xn) : std::fma(x, 8.19279f, 0.137931f);
        const float fy = y > 0.008856f ? std::cbrt(y) : std::fma(y, 7.787f, 0.137931f);
        const float fz = zn > 0.008856f ? std::cbrt(zn) : std::fma(z, 7.151714f, 0.137931f);
        dst[3 * i] = clamp_byte(static_cast<int32_t>(std::fma(fy, 295.8f, -40.8f)));
        dst[3 * i + 1] = clamp_byte(static_cast<int32_t>(std::fma(fx - fy, 500.0f, 128.0f)));
        dst[3 * i + 2] = clamp_byte(static_cast<int32_t>(std::fma(fy - fz, 200.0f, 128.0f)));
    }
}

void init_rgb_to_lab_fast(int32_t* gamma, int32_t* cube_root) {
    for (int i = 0; i < kGammaSize; ++i) {
        gamma[i] = static_cast<int32_t>(linearise(i) * 1024.0f);
    }
    // Below 10 / 1024 the companding function is its linear segment 7.787 t + 16 / 116.
    for (int i = 0; i < 10; ++i) {
        cube_root[i] = static_cast<int32_t>(std::fma(static_cast<float>(i), 7973.888f, 144631.64f));
    }
    for (int i = 10; i < kCubeRootSize; ++i) {
        const float root = std::cbrt(static_cast<float>(i) / 1024.0f);
        cube_root[i] = static_cast<int32_t>(std::fma(root, 1048576.0f, 0.5f));
    }
}

void init_lab_to_rgb_fast(int32_t* y, int32_t* x, int32_t* z, uint16_t* inverse_gamma) {
    for (int l = 0; l < 256; ++l) {
        const float lf = static_cast<float>(l);
        const float fy = std::fma(lf, 0.00338f, 0.137931f);
        const float value = fy > 0.206896f ? fy * fy * fy : std::fma(lf, 0.00043405453f, -3.8271697e-9f);
        y[l] = scaled_to_byte_range(value);
        for (int c = 0; c < 256; ++c) {
            const float offset = static_cast<float>(c - 128);
            x[l * 256 + c] = scaled_to_byte_range(uncompand(std::fma(offset, 0.002f, fy)));
            z[l * 256 + c] = scaled_to_byte_range(uncompand(std::fma(-offset, 0.005f, fy)));
        }
    }
    for (int i = 0; i < kInverseGammaSize; ++i) {
        const float linear = static_cast<float>(i) / 4096.0f;
        const float value = linear > 0.0031308f ? std::fma(1.055f, std::pow(linear, 0.41666666f), -0.055f)
                                                : static_cast<float>(i) * 0.0031542969f;
        inverse_gamma[i] = static_cast<uint16_t>(value * 255.0f);
    }
}

void rgb_to_lab_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, const void* gamma,
                     const void* cube_root, int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = forward_tables(gamma, cube_root);
    const ForwardPath path = forward_path();
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        rgb_to_lab_fast_block(src, dst, *tables, first, end, width, path);
    });
}

void rgb_to_lab_c4_c3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                      int32_t order, const void* gamma, const void* cube_root, int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = forward_tables(gamma, cube_root);
    const ForwardPath path = forward_path();
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        rgb_to_lab_c4_c3_block(src, dst, *tables, first, end, width, src_stride, order, path);
    });
}

void lab_to_rgb_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, const uint8_t* mask,
                     const void* y, const void* x, const void* z, const void* inverse_gamma,
                     int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = inverse_tables(y, x, z, inverse_gamma);
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        lab_to_rgb_fast_block(src, dst, *tables, first, end, width, mask);
    });
}

void lab_to_rgb_c3_c4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t dst_stride,
                      int32_t order, const void* y, const void* x, const void* z, const void* inverse_gamma,
                      int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = inverse_tables(y, x, z, inverse_gamma);
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        lab_to_rgb_c3_c4_block(src, dst, *tables, first, end, width, dst_stride, order);
    });
}

} // namespace TESSELO
