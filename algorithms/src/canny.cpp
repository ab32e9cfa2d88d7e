#include <tesselo/color.h>
#include <tesselo/contrast.h>
#include <tesselo/gaussian.h>
#include <tesselo/gradients.h>
#include <tesselo/log.h>

#include "canny_direction.h"
#include "cpu_dispatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TESSELO {
namespace {

constexpr uint8_t kWeak = 100;
constexpr uint8_t kStrong = 255;
// Rows of gradients computed at a time.
constexpr int32_t kStripRows = 64;

TESSELO_MULTI_TARGET
void magnitude_row(const int16_t* __restrict gx, const int16_t* __restrict gy, int16_t* __restrict out,
                   int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = static_cast<int16_t>(std::abs(gx[x]) + std::abs(gy[x]));
    }
}

uint8_t classify(int32_t value, int32_t low, int32_t high) {
    return value >= high ? kStrong : value < low ? 0 : kWeak;
}

#if defined(__SSE2__)
// Eight codes at once, by the integer rule of canny_direction_code: pairs (|gx|, |gy|) times (-tangent, 8192)
// summed by one multiply-add per four lanes.
__m128i direction_codes8(__m128i gx, __m128i gy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_cmpgt_epi16(zero, gx); // gx < 0
    const __m128i ax = _mm_sub_epi16(_mm_xor_si128(gx, left), left);
    const __m128i negative_y = _mm_cmpgt_epi16(zero, gy);
    const __m128i ay = _mm_sub_epi16(_mm_xor_si128(gy, negative_y), negative_y);
    const auto pick = [&](int32_t right_value, int32_t left_value) {
        const __m128i r = _mm_set1_epi32((-right_value & 0xFFFF) | (kSlopeOne << 16));
        const __m128i l = _mm_set1_epi32((-left_value & 0xFFFF) | (kSlopeOne << 16));
        return std::pair{r, l};
    };
    const auto [low_r, low_l] = pick(kTan23, kTanPiMinus158);
    const auto [high_r, high_l] = pick(kTan68, kTanPiMinus113);
    const __m128i pairs_lo = _mm_unpacklo_epi16(ax, ay), pairs_hi = _mm_unpackhi_epi16(ax, ay);
    const __m128i left_lo = _mm_unpacklo_epi16(left, left), left_hi = _mm_unpackhi_epi16(left, left);
    const auto select = [](__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    };
    const __m128i to_low_lo = _mm_madd_epi16(pairs_lo, select(left_lo, low_l, low_r));
    const __m128i to_low_hi = _mm_madd_epi16(pairs_hi, select(left_hi, low_l, low_r));
    const __m128i to_high_lo = _mm_madd_epi16(pairs_lo, select(left_lo, high_l, high_r));
    const __m128i to_high_hi = _mm_madd_epi16(pairs_hi, select(left_hi, high_l, high_r));
    // |sum| <= |gx| + 1, per 32-bit lane, packed back to 16-bit masks.
    const __m128i ax_lo = _mm_unpacklo_epi16(ax, zero), ax_hi = _mm_unpackhi_epi16(ax, zero);
    const __m128i one = _mm_set1_epi32(1);
    const auto near = [&](__m128i sum, __m128i reach) {
        const __m128i sign = _mm_srai_epi32(sum, 31);
        const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(sum, sign), sign);
        return _mm_cmpgt_epi32(_mm_add_epi32(reach, one), magnitude);
    };
    const __m128i undecided = _mm_packs_epi32(_mm_or_si128(near(to_low_lo, ax_lo), near(to_high_lo, ax_lo)),
                                              _mm_or_si128(near(to_low_hi, ax_hi), near(to_high_hi, ax_hi)));
    const __m128i below_low =
        _mm_packs_epi32(_mm_cmpgt_epi32(_mm_setzero_si128(), to_low_lo), _mm_cmpgt_epi32(zero, to_low_hi));
    const __m128i below_high =
        _mm_packs_epi32(_mm_cmpgt_epi32(_mm_setzero_si128(), to_high_lo), _mm_cmpgt_epi32(zero, to_high_hi));
    const __m128i flat = _mm_cmpeq_epi16(gy, zero);
    // Diagonal: 1 when gx >= 0 and gy > 0 or gx < 0 and gy < 0 (gy != 0 here), else 3.
    const __m128i positive_y = _mm_cmpgt_epi16(gy, zero);
    const __m128i same = _mm_cmpeq_epi16(_mm_xor_si128(left, positive_y), _mm_set1_epi16(-1));
    const __m128i diagonal = select(same, _mm_set1_epi16(1), _mm_set1_epi16(3));
    __m128i code = select(below_high, diagonal, _mm_set1_epi16(2));
    code = _mm_andnot_si128(_mm_or_si128(flat, below_low), code);
    code = select(_mm_andnot_si128(flat, undecided), _mm_set1_epi16(kDirectionUndecided), code);
    return code;
}
#endif

// Direction codes of one row (canny_direction_code), undecided ones included.
void direction_row(const int16_t* gx, const int16_t* gy, uint8_t* code, int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= width; x += 16) {
        const auto load = [](const int16_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i first = direction_codes8(load(gx + x), load(gy + x));
        const __m128i second = direction_codes8(load(gx + x + 8), load(gy + x + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(code + x), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < width; ++x) {
        code[x] = canny_direction_code(gx[x], gy[x]);
    }
}

uint8_t suppressed(const int16_t* above, const int16_t* centre, const int16_t* below, uint8_t c, int32_t x,
                   int32_t low, int32_t high) {
    const int32_t m = centre[x];
    const int32_t first = c == 0 ? centre[x - 1] : c == 1 ? above[x + 1] : c == 2 ? above[x] : above[x - 1];
    const int32_t second = c == 0 ? centre[x + 1] : c == 1 ? below[x - 1] : c == 2 ? below[x] : below[x + 1];
    const int32_t kept = m > first && m >= second ? m : 0;
    return kept >= high ? kStrong : kept < low ? 0 : kWeak;
}

// Non-maximum suppression and the double threshold of one row that is not on the border. A pixel keeps its
// magnitude when it is strictly above the neighbour on one side of the edge and at least the one on the
// other side (the sides lie along the gradient); otherwise it counts as 0.
void suppress_row(const int16_t* above, const int16_t* centre, const int16_t* below, const uint8_t* code,
                  uint8_t* out, int32_t width, int32_t low, int32_t high) {
    int32_t x = 1;
#if defined(__SSE2__)
    // Magnitudes are at most 2040, so thresholds outside 0..32767 act as those bounds.
    const __m128i low8 = _mm_set1_epi16(static_cast<int16_t>(std::clamp(low, 0, 32767)));
    const __m128i high8 = _mm_set1_epi16(static_cast<int16_t>(std::clamp(high, 0, 32767)));
    const auto load = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto select = [](__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    };
    for (; x + 8 <= width - 1; x += 8) {
        const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(code + x)),
                                            _mm_setzero_si128());
        const __m128i is0 = _mm_cmpeq_epi16(c, _mm_setzero_si128());
        const __m128i is1 = _mm_cmpeq_epi16(c, _mm_set1_epi16(1));
        const __m128i is2 = _mm_cmpeq_epi16(c, _mm_set1_epi16(2));
        const __m128i m = load(centre + x);
        const __m128i first =
            select(is0, load(centre + x - 1),
                   select(is1, load(above + x + 1), select(is2, load(above + x), load(above + x - 1))));
        const __m128i second =
            select(is0, load(centre + x + 1),
                   select(is1, load(below + x - 1), select(is2, load(below + x), load(below + x + 1))));
        const __m128i kept_mask = _mm_andnot_si128(_mm_cmpgt_epi16(second, m), _mm_cmpgt_epi16(m, first));
        const __m128i kept = _mm_and_si128(kept_mask, m);
        const __m128i strong = _mm_cmpgt_epi16(high8, kept);        // not strong
        const __m128i weak_or_strong = _mm_cmpgt_epi16(low8, kept); // below low
        const __m128i value =
            _mm_andnot_si128(weak_or_strong, select(strong, _mm_set1_epi16(kWeak), _mm_set1_epi16(kStrong)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(value, value));
    }
#endif
    for (; x < width - 1; ++x) {
        out[x] = suppressed(above, centre, below, code[x], x, low, high);
    }
}

// One row of the hysteresis pass, in raster order and in place: a weak pixel becomes strong when one of its
// eight neighbours is strong at that moment (the row above is already final, the row below not yet visited),
// otherwise 0. The first and last columns keep their thresholded value.
void hysteresis_row(const uint8_t* above, uint8_t* row, const uint8_t* below, int32_t width) {
    for (int32_t x = 1; x < width - 1; ++x) {
        const void* found = std::memchr(row + x, kWeak, static_cast<size_t>(width - 1 - x));
        if (found == nullptr) {
            return;
        }
        x = static_cast<int32_t>(static_cast<const uint8_t*>(found) - row);
        const bool linked = above[x - 1] == kStrong || above[x] == kStrong || above[x + 1] == kStrong ||
                            row[x - 1] == kStrong || row[x + 1] == kStrong || below[x - 1] == kStrong ||
                            below[x] == kStrong || below[x + 1] == kStrong;
        row[x] = linked ? kStrong : 0;
    }
}

} // namespace

void canny(const ImageData& src, ImageData& dst, int32_t low, int32_t high) {
    if (low >= high) {
        log_print("threshold2 must be large than threshold1!\n");
        return;
    }
    const int32_t width = src.width, height = src.height;
    if (width < 1 || height < 1) {
        return;
    }
    const auto out_row = [&](int32_t y) { return dst.data + static_cast<ptrdiff_t>(y) * dst.stride; };
    if (width < 3 || height < 3) {
        // Every pixel is on the border: suppression leaves 0 everywhere.
        for (int32_t y = 0; y < height; ++y) {
            std::memset(out_row(y), classify(0, low, high), static_cast<size_t>(width));
        }
        return;
    }

    // The gradients come in strips of rows: grey, blur and Sobel run on the strip plus the rows their
    // windows reach (4 above and below; those rows' own results are discarded), so that every buffer stays
    // small and warm in the cache and each result row equals the whole-plane one.
    const size_t w = static_cast<size_t>(width);
    const int32_t strip = std::min(height, kStripRows);
    auto grey = std::make_unique_for_overwrite<uint8_t[]>(w * (strip + 6));
    auto gx = std::make_unique_for_overwrite<int16_t[]>(w * (strip + 2));
    auto gy = std::make_unique_for_overwrite<int16_t[]>(w * (strip + 2));
    int32_t grad_first = 0, strip_end = 0;
    const auto load_strip = [&](int32_t first) {
        strip_end = std::min(height, first + strip);
        grad_first = std::max(0, first - 1);
        const int32_t grad_end = std::min(height, strip_end + 1);
        const int32_t grey_first = std::max(0, grad_first - 2);
        const int32_t grey_end = std::min(height, grad_end + 2);
        const int32_t rows = grey_end - grey_first;
        const uint8_t* s = src.data + static_cast<ptrdiff_t>(grey_first) * src.stride;
        if (src.channels == 3) {
            rgb2gray(s, grey.get(), width, rows, src.stride, width);
        } else if (src.channels == 4) {
            rgba2gray(s, grey.get(), width, rows, src.stride, width, src.mode);
        } else {
            for (int32_t y = 0; y < rows; ++y) {
                std::memcpy(grey.get() + y * w, s + static_cast<ptrdiff_t>(y) * src.stride, w);
            }
        }
        gaussian_blur_5x5(grey.get(), grey.get(), width, rows);
        sobel_grad(grey.get() + (grad_first - grey_first) * w, gx.get(), gy.get(), width,
                   grad_end - grad_first);
    };
    const auto grad_x = [&](int32_t y) { return gx.get() + (y - grad_first) * w; };
    const auto grad_y = [&](int32_t y) { return gy.get() + (y - grad_first) * w; };

    // Magnitudes of three rows at a time; the thresholded row y is followed by the hysteresis of row y - 1,
    // whose neighbours below are then thresholded but not yet visited, as the raster pass requires.
    auto magnitudes = std::make_unique_for_overwrite<int16_t[]>(3 * w);
    auto codes = std::make_unique_for_overwrite<uint8_t[]>(w);
    const auto magnitude = [&](int32_t y) { return magnitudes.get() + static_cast<size_t>(y % 3) * w; };
    load_strip(0);
    magnitude_row(grad_x(0), grad_y(0), magnitude(0), width);
    magnitude_row(grad_x(1), grad_y(1), magnitude(1), width);
    const uint8_t zero = classify(0, low, high);
    std::memset(out_row(0), zero, w);
    for (int32_t y = 1; y < height - 1; ++y) {
        if (y + 1 >= strip_end) {
            load_strip(y);
        }
        const int16_t* row_gx = grad_x(y);
        const int16_t* row_gy = grad_y(y);
        magnitude_row(grad_x(y + 1), grad_y(y + 1), magnitude(y + 1), width);
        direction_row(row_gx, row_gy, codes.get(), width);
        for (uint8_t* c = codes.get();
             (c = static_cast<uint8_t*>(std::memchr(c, kDirectionUndecided, w - (c - codes.get())))) !=
             nullptr;
             ++c) {
            const size_t x = static_cast<size_t>(c - codes.get());
            *c = static_cast<uint8_t>(canny_direction_exact(row_gx[x], row_gy[x]) / 45);
        }
        uint8_t* out = out_row(y);
        suppress_row(magnitude(y - 1), magnitude(y), magnitude(y + 1), codes.get(), out, width, low, high);
        out[0] = zero;
        out[width - 1] = zero;
        if (y >= 2) {
            hysteresis_row(out_row(y - 2), out_row(y - 1), out_row(y), width);
        }
    }
    std::memset(out_row(height - 1), zero, w);
    hysteresis_row(out_row(height - 3), out_row(height - 2), out_row(height - 1), width);
}

} // namespace TESSELO
