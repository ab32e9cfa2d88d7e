#include <tesselo/color.h>
#include <tesselo/fast.h>
#include <tesselo/log.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TESSELO {
namespace {

// FAST segment test after Rosten and Drummond, with the corner score and the three-row non-maximum
// suppression of the widely used reference implementation.

constexpr int kCircle = 16;
constexpr int kArc = 9;
constexpr int kOffsets = kCircle + kArc; // the circle followed by its first nine pixels again

// The circle of radius 3, from straight below, counter-clockwise as seen on screen.
constexpr int kDx[kCircle] = {0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1};
constexpr int kDy[kCircle] = {3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1, 0, 1, 2, 3};

// The largest threshold at which the pixel is still a corner, minus 1: over every arc of nine, the smallest
// difference centre - circle (a darker arc) and the smallest circle - centre (a brighter arc). Called only
// for corners, whose best arc always beats the threshold.
int cornerScore_16(const uint8_t* p, const int* offsets, int threshold) {
    const int v = p[0];
#if defined(__SSE2__)
    // All sixteen arcs at once, eight starting positions per vector.
    alignas(16) int16_t d[kOffsets + 7] = {};
    for (int k = 0; k < kOffsets; ++k) {
        d[k] = static_cast<int16_t>(v - p[offsets[k]]);
    }
    const auto load = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k)); };
    __m128i darker = _mm_set1_epi16(-1000), brighter = _mm_set1_epi16(1000);
    for (int k = 0; k < kCircle; k += 8) {
        __m128i lowest = load(k + 1), highest = lowest;
        for (int i = 2; i <= 8; ++i) {
            lowest = _mm_min_epi16(lowest, load(k + i));
            highest = _mm_max_epi16(highest, load(k + i));
        }
        for (const int end : {k, k + 9}) {
            darker = _mm_max_epi16(darker, _mm_min_epi16(lowest, load(end)));
            brighter = _mm_min_epi16(brighter, _mm_max_epi16(highest, load(end)));
        }
    }
    __m128i best = _mm_max_epi16(darker, _mm_sub_epi16(_mm_setzero_si128(), brighter));
    best = _mm_max_epi16(best, _mm_srli_si128(best, 8));
    best = _mm_max_epi16(best, _mm_srli_si128(best, 4));
    best = _mm_max_epi16(best, _mm_srli_si128(best, 2));
    return std::max(threshold, static_cast<int>(static_cast<int16_t>(_mm_cvtsi128_si32(best)))) - 1;
#else
    int d[kOffsets];
    for (int k = 0; k < kOffsets; ++k) {
        d[k] = v - p[offsets[k]];
    }
    int a0 = threshold;
    for (int k = 0; k < kCircle; k += 2) {
        int a = std::min({d[k + 1], d[k + 2], d[k + 3]});
        if (a <= a0) {
            continue;
        }
        a = std::min({a, d[k + 4], d[k + 5], d[k + 6], d[k + 7], d[k + 8]});
        a0 = std::max({a0, std::min(a, d[k]), std::min(a, d[k + 9])});
    }
    int b0 = -a0;
    for (int k = 0; k < kCircle; k += 2) {
        int b = std::max({d[k + 1], d[k + 2], d[k + 3], d[k + 4], d[k + 5]});
        if (b >= b0) {
            continue;
        }
        b = std::max({b, d[k + 6], d[k + 7], d[k + 8]});
        b0 = std::min({b0, std::max(b, d[k]), std::max(b, d[k + 9])});
    }
    return -b0 - 1;
#endif
}

// True when nine contiguous circle pixels pass `beyond` (all darker, or all brighter).
template <typename Beyond> bool has_arc(const uint8_t* p, const int* offsets, Beyond beyond) {
    int count = 0;
    for (int k = 0; k < kOffsets; ++k) {
        if (beyond(p[offsets[k]])) {
            if (++count >= kArc) {
                return true;
            }
        } else {
            count = 0;
        }
    }
    return false;
}

// Class of a difference circle - centre (-255..255, stored at + 255): 1 darker, 2 brighter, 0 neither.
using ClassTable = std::array<uint8_t, 511>;

ClassTable class_table(int threshold) {
    ClassTable table{};
    for (int i = -255; i <= 255; ++i) {
        table[i + 255] = static_cast<uint8_t>(i < -threshold ? 1 : i > threshold ? 2 : 0);
    }
    return table;
}

// Whether the pixel passes the segment test; the cheap opposite-pair tests reject most pixels first.
bool is_corner(const uint8_t* p, const int* offsets, const ClassTable& classes, int threshold) {
    const int v = p[0];
    const uint8_t* c = classes.data() + 255 - v;
    const auto cls = [&](int k) { return c[p[offsets[k]]]; };
    int d = cls(0) | cls(8);
    if (d == 0) {
        return false;
    }
    d &= (cls(2) | cls(10)) & (cls(4) | cls(12)) & (cls(6) | cls(14));
    if (d == 0) {
        return false;
    }
    d &= (cls(1) | cls(9)) & (cls(3) | cls(11)) & (cls(5) | cls(13)) & (cls(7) | cls(15));
    if ((d & 1) != 0 && has_arc(p, offsets, [&](int x) { return x < v - threshold; })) {
        return true;
    }
    return (d & 2) != 0 && has_arc(p, offsets, [&](int x) { return x > v + threshold; });
}

#if defined(__SSE2__)
// The segment test on sixteen pixels at once: a bit per pixel that is a corner. Nine contiguous circle pixels
// always include two neighbouring ones of the four at 0, 4, 8 and 12, so most blocks are rejected after
// those four loads; the others count runs of brighter and of darker pixels around the whole circle.
int corners16(const uint8_t* p, const int* offsets, int threshold) {
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i t = _mm_set1_epi8(static_cast<char>(threshold));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned order turned into signed order; the saturated bounds are unreachable, as they should be.
    const __m128i above = _mm_xor_si128(_mm_adds_epu8(v, t), flip);
    const __m128i below = _mm_xor_si128(_mm_subs_epu8(v, t), flip);
    const auto load = [&](int k) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offsets[k])), flip);
    };
    {
        const __m128i x0 = load(0), x1 = load(4), x2 = load(8), x3 = load(12);
        const __m128i b0 = _mm_cmpgt_epi8(x0, above), b1 = _mm_cmpgt_epi8(x1, above);
        const __m128i b2 = _mm_cmpgt_epi8(x2, above), b3 = _mm_cmpgt_epi8(x3, above);
        const __m128i d0 = _mm_cmpgt_epi8(below, x0), d1 = _mm_cmpgt_epi8(below, x1);
        const __m128i d2 = _mm_cmpgt_epi8(below, x2), d3 = _mm_cmpgt_epi8(below, x3);
        const __m128i brighter = _mm_or_si128(_mm_or_si128(_mm_and_si128(b0, b1), _mm_and_si128(b1, b2)),
                                              _mm_or_si128(_mm_and_si128(b2, b3), _mm_and_si128(b3, b0)));
        const __m128i darker = _mm_or_si128(_mm_or_si128(_mm_and_si128(d0, d1), _mm_and_si128(d1, d2)),
                                            _mm_or_si128(_mm_and_si128(d2, d3), _mm_and_si128(d3, d0)));
        if (_mm_movemask_epi8(_mm_or_si128(brighter, darker)) == 0) {
            return 0;
        }
    }
    // Run lengths: a lane's count grows by one where its pixel passes and drops to 0 where it does not.
    __m128i run_bright = _mm_setzero_si128(), run_dark = _mm_setzero_si128();
    __m128i longest_bright = _mm_setzero_si128(), longest_dark = _mm_setzero_si128();
    for (int k = 0; k < kOffsets; ++k) {
        const __m128i x = load(k);
        const __m128i bright = _mm_cmpgt_epi8(x, above);
        const __m128i dark = _mm_cmpgt_epi8(below, x);
        run_bright = _mm_and_si128(_mm_sub_epi8(run_bright, bright), bright);
        run_dark = _mm_and_si128(_mm_sub_epi8(run_dark, dark), dark);
        longest_bright = _mm_max_epu8(longest_bright, run_bright);
        longest_dark = _mm_max_epu8(longest_dark, run_dark);
    }
    const __m128i longest = _mm_max_epu8(longest_bright, longest_dark);
    return _mm_movemask_epi8(_mm_cmpgt_epi8(longest, _mm_set1_epi8(kArc - 1)));
}
#endif

#if defined(__x86_64__)
// The circle pixel k of 32 consecutive pixels, in signed order (bytes offset by 128).
TESSELO_AVX2 inline __m256i circle32(const uint8_t* p, int offset) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset)),
                            _mm256_set1_epi8(static_cast<char>(0x80)));
}

// corners16 on thirty-two pixels at once.
TESSELO_AVX2 uint32_t corners32_avx2(const uint8_t* p, const int* offsets, int threshold) {
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i above = _mm256_xor_si256(_mm256_adds_epu8(v, t), flip);
    const __m256i below = _mm256_xor_si256(_mm256_subs_epu8(v, t), flip);
    {
        const __m256i x0 = circle32(p, offsets[0]), x1 = circle32(p, offsets[4]);
        const __m256i x2 = circle32(p, offsets[8]), x3 = circle32(p, offsets[12]);
        const __m256i b0 = _mm256_cmpgt_epi8(x0, above), b1 = _mm256_cmpgt_epi8(x1, above);
        const __m256i b2 = _mm256_cmpgt_epi8(x2, above), b3 = _mm256_cmpgt_epi8(x3, above);
        const __m256i d0 = _mm256_cmpgt_epi8(below, x0), d1 = _mm256_cmpgt_epi8(below, x1);
        const __m256i d2 = _mm256_cmpgt_epi8(below, x2), d3 = _mm256_cmpgt_epi8(below, x3);
        const __m256i brighter =
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(b0, b1), _mm256_and_si256(b1, b2)),
                            _mm256_or_si256(_mm256_and_si256(b2, b3), _mm256_and_si256(b3, b0)));
        const __m256i darker =
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(d0, d1), _mm256_and_si256(d1, d2)),
                            _mm256_or_si256(_mm256_and_si256(d2, d3), _mm256_and_si256(d3, d0)));
        if (_mm256_testz_si256(_mm256_or_si256(brighter, darker), _mm256_or_si256(brighter, darker))) {
            return 0;
        }
    }
    __m256i run_bright = _mm256_setzero_si256(), run_dark = _mm256_setzero_si256();
    __m256i longest_bright = _mm256_setzero_si256(), longest_dark = _mm256_setzero_si256();
    for (int k = 0; k < kOffsets; ++k) {
        const __m256i x = circle32(p, offsets[k]);
        const __m256i bright = _mm256_cmpgt_epi8(x, above);
        const __m256i dark = _mm256_cmpgt_epi8(below, x);
        run_bright = _mm256_and_si256(_mm256_sub_epi8(run_bright, bright), bright);
        run_dark = _mm256_and_si256(_mm256_sub_epi8(run_dark, dark), dark);
        longest_bright = _mm256_max_epu8(longest_bright, run_bright);
        longest_dark = _mm256_max_epu8(longest_dark, run_dark);
    }
    const __m256i longest = _mm256_max_epu8(longest_bright, longest_dark);
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(longest, _mm256_set1_epi8(kArc - 1))));
}

// The best arc of one side for 32 pixels: over the sixteen arcs of nine, the largest of the smallest
// saturated differences along the arc (0 where a pixel is not beyond the centre at all).
TESSELO_AVX2 inline __m256i best_arc32(const __m256i* d) {
    __m256i pairs[kOffsets - 1];
    for (int k = 0; k + 1 < kOffsets; ++k) {
        pairs[k] = _mm256_min_epu8(d[k], d[k + 1]);
    }
    __m256i fours[kOffsets - 3];
    for (int k = 0; k + 3 < kOffsets; ++k) {
        fours[k] = _mm256_min_epu8(pairs[k], pairs[k + 2]);
    }
    __m256i best = _mm256_setzero_si256();
    for (int k = 0; k < kCircle; ++k) {
        const __m256i arc = _mm256_min_epu8(_mm256_min_epu8(fours[k], fours[k + 4]), d[k + 8]);
        best = _mm256_max_epu8(best, arc);
    }
    return best;
}

// cornerScore_16 of thirty-two consecutive pixels: max(threshold, best arc of either side) - 1, which is
// what the per-pixel score gives for every pixel that is a corner (other lanes are not used).
TESSELO_AVX2 void scores32_avx2(const uint8_t* p, const int* offsets, int threshold, uint8_t* scores) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i darker[kOffsets], brighter[kOffsets];
    for (int k = 0; k < kCircle; ++k) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offsets[k]));
        darker[k] = _mm256_subs_epu8(v, x);
        brighter[k] = _mm256_subs_epu8(x, v);
    }
    for (int k = kCircle; k < kOffsets; ++k) {
        darker[k] = darker[k - kCircle];
        brighter[k] = brighter[k - kCircle];
    }
    const __m256i best = _mm256_max_epu8(best_arc32(darker), best_arc32(brighter));
    const __m256i score = _mm256_sub_epi8(
        _mm256_max_epu8(best, _mm256_set1_epi8(static_cast<char>(threshold))), _mm256_set1_epi8(1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scores), score);
}

// The pixels from column 3 in blocks of 32 while whole blocks fit before width - 3: corner columns are
// appended to found (count), their scores written to score when nonmax. Returns the first column left.
TESSELO_AVX2 int32_t detect_row_avx2(const uint8_t* row, const uint8_t* row_mask, const int* offsets, int t,
                                     bool nonmax, int32_t width, int32_t* found, int32_t& count,
                                     uint8_t* score) {
    int32_t x = 3;
    for (; x + 32 <= width - 3; x += 32) {
        uint32_t bits = corners32_avx2(row + x, offsets, t);
        if (bits != 0 && row_mask != nullptr) {
            const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row_mask + x));
            bits &=
                ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())));
        }
        if (bits == 0) {
            continue;
        }
        // Several corners in one block: score all 32 lanes at once.
        alignas(32) uint8_t block_scores[32];
        const bool block = nonmax && __builtin_popcount(bits) > 2;
        if (block) {
            scores32_avx2(row + x, offsets, t, block_scores);
        }
        while (bits != 0) {
            const int lane = __builtin_ctz(bits);
            const int32_t cx = x + lane;
            bits &= bits - 1;
            found[1 + count++] = cx;
            if (nonmax) {
                score[cx] =
                    block ? block_scores[lane] : static_cast<uint8_t>(cornerScore_16(row + cx, offsets, t));
            }
        }
    }
    return x;
}
#endif

} // namespace

void fast_9_16(const uint8_t* image, std::vector<KeyPoint>& keypoints, int32_t width, int32_t height,
               int32_t channels, int32_t stride, int32_t mode, int32_t threshold, bool nonmax,
               const uint8_t* mask) {
    // A one-channel image is used as the grey plane directly, so its rows must be contiguous.
    if ((channels != 1 && channels != 3 && channels != 4) || (channels == 1 && stride != width)) {
        log_print("input channels error!\n");
        return;
    }
    keypoints.clear();
    if (width < 7 || height < 7) {
        return;
    }
    const int t = std::clamp(threshold, 0, 255);
    const size_t w = static_cast<size_t>(width);

    std::unique_ptr<uint8_t[]> converted;
    const uint8_t* grey = image;
    if (channels != 1) {
        converted = std::make_unique_for_overwrite<uint8_t[]>(w * height);
        if (channels == 3) {
            rgb2gray(image, converted.get(), width, height, stride, width);
        } else {
            rgba2gray(image, converted.get(), width, height, stride, width, mode);
        }
        grey = converted.get();
    }

    int offsets[kOffsets];
    for (int k = 0; k < kOffsets; ++k) {
        offsets[k] = kDy[k % kCircle] * width + kDx[k % kCircle];
    }
    const ClassTable classes = class_table(t);
    [[maybe_unused]] const bool avx2 = use_avx2();

    // Scores and corner columns of the rows y - 2, y - 1 and y, used in rotation.
    std::vector<uint8_t> scores(3 * w);
    std::vector<int32_t> corners(3 * (w + 1));
    const auto score_row = [&](int32_t y) { return scores.data() + static_cast<size_t>(y % 3) * w; };
    const auto corner_row = [&](int32_t y) { return corners.data() + static_cast<size_t>(y % 3) * (w + 1); };

    for (int32_t y = 3; y < height - 2; ++y) {
        uint8_t* score = score_row(y);
        int32_t* found = corner_row(y);
        std::memset(score, 0, w);
        int32_t count = 0;
        if (y < height - 3) {
            const uint8_t* row = grey + static_cast<size_t>(y) * w;
            const uint8_t* row_mask = mask != nullptr ? mask + static_cast<size_t>(y) * w : nullptr;
            int32_t x = 3;
#if defined(__x86_64__)
            if (avx2) {
                x = detect_row_avx2(row, row_mask, offsets, t, nonmax, width, found, count, score);
            }
#endif
#if defined(__SSE2__)
            for (; x + 16 <= width - 3; x += 16) {
                int bits = corners16(row + x, offsets, t);
                while (bits != 0) {
                    const int32_t cx = x + __builtin_ctz(static_cast<unsigned>(bits));
                    bits &= bits - 1;
                    if (row_mask == nullptr || row_mask[cx] != 0) {
                        found[1 + count++] = cx;
                        if (nonmax) {
                            score[cx] = static_cast<uint8_t>(cornerScore_16(row + cx, offsets, t));
                        }
                    }
                }
            }
#endif
            for (; x < width - 3; ++x) {
                if ((row_mask == nullptr || row_mask[x] != 0) && is_corner(row + x, offsets, classes, t)) {
                    found[1 + count++] = x;
                    if (nonmax) {
                        score[x] = static_cast<uint8_t>(cornerScore_16(row + x, offsets, t));
                    }
                }
            }
        }
        found[0] = count;
        if (y == 3) {
            continue;
        }
        // Row y - 1 is complete once row y has been tested.
        const uint8_t* above = score_row(y - 2);
        const uint8_t* centre = score_row(y - 1);
        const int32_t* emit = corner_row(y - 1);
        for (int32_t i = 0; i < emit[0]; ++i) {
            const int32_t cx = emit[1 + i];
            const int s = centre[cx];
            if (!nonmax || (s > centre[cx - 1] && s > centre[cx + 1] && s > above[cx - 1] && s > above[cx] &&
                            s > above[cx + 1] && s > score[cx - 1] && s > score[cx] && s > score[cx + 1])) {
                keypoints.push_back(KeyPoint{cx, y - 1, nonmax ? static_cast<float>(s) : 0.0f});
            }
        }
    }
}

} // namespace TESSELO
