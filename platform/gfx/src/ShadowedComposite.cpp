/*
 * Blends a drawing, its shadow and a group alpha onto an image surface by writing the pixels
 * directly. draw() first refuses surfaces and clips it cannot handle, then cuts each clip
 * rectangle to the group and the target and shares its rows among threads. For each row it lays
 * the shadow's coverage into a buffer as wide as the rectangle and calls row(), which uses the
 * widest vector loop available and ends with pixel(). The vector forms repeat pixel()'s arithmetic
 * step by step, so a pixel's result does not depend on which loop reached it.
 */
#include "ShadowedComposite.h"

#include <gfx/CpuFeatures.h>
#include <gfx/RowThreads.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gfx {

namespace {

// Divides by 255 to the nearest whole number without a division, for products of two bytes: 128 *
// 200 = 25600 gives 25728, then (25728 + 100) >> 8 = 100.
inline unsigned div255(unsigned x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// One pixel: the drawing `c` over the shadow of coverage `m` in `tint`, at `alpha` (0–255), over `d`.
inline std::uint32_t pixel(std::uint32_t c, unsigned m, std::uint32_t tint, unsigned alpha, std::uint32_t d) {
    // The drawing hides the shadow by its own alpha. With coverage 200 and a drawing alpha of 128,
    // k is 100; under an opaque tint the alpha before fading is 128 + 100 = 228, and an alpha of
    // 128 brings it to 114.
    const unsigned k = div255(m * (255 - (c >> 24)));
    unsigned y[4];
    for (int i = 0; i < 4; ++i) {
        // The sum stays within 255 because the drawing is premultiplied: no channel exceeds its
        // alpha, and k is at most 255 less that alpha.
        const unsigned x = ((c >> (8 * i)) & 255) + div255(((tint >> (8 * i)) & 255) * k);
        y[i] = div255(x * alpha);
    }
    std::uint32_t out = 0;
    // This needs a second loop, because each channel of the target is weighted by the finished
    // alpha y[3], which the first loop computes last. Each sum fits its byte, so nothing carries
    // into the next channel.
    for (int i = 0; i < 4; ++i)
        out |= (y[i] + div255(((d >> (8 * i)) & 255) * (255 - y[3]))) << (8 * i);
    return out;
}

#if defined(__SSE2__)
// The 16-bit lanes are just wide enough: the largest product, 65025, grows to 65153 and then
// 65407, still below 65536. The shifts must be the logical ones, since such values would count as
// negative in signed lanes.
inline __m128i div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Each pixel's alpha in its four lanes (16-bit lanes of two pixels).
inline __m128i alphas(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels in 16-bit lanes, as pixel() does it.
inline __m128i twoPixels(__m128i c, __m128i m, __m128i tint, __m128i alpha, __m128i d) {
    const __m128i full = _mm_set1_epi16(255);
    const __m128i k = div255(_mm_mullo_epi16(m, _mm_sub_epi16(full, alphas(c))));
    const __m128i x = _mm_add_epi16(c, div255(_mm_mullo_epi16(tint, k)));
    const __m128i y = div255(_mm_mullo_epi16(x, alpha));
    return _mm_add_epi16(y, div255(_mm_mullo_epi16(d, _mm_sub_epi16(full, alphas(y)))));
}
#endif

#if defined(__x86_64__)
// The target attribute lets these functions use AVX2 while the rest of the file is built for a
// lesser processor, so they may run only after cpu::hasAvx2() has said yes.
[[gnu::target("avx2")]] inline __m256i div255(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// The shuffles act within groups of four lanes, and a pixel fills exactly one group, so each alpha
// reaches its own pixel's channels and no other.
[[gnu::target("avx2")]] inline __m256i alphas(__m256i v) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

// Any change to the rounding or the order of steps here must be made in twoPixels() and pixel()
// too, or columns done by different loops would differ within one row.
[[gnu::target("avx2")]] inline __m256i fourPixels(__m256i c, __m256i m, __m256i tint, __m256i alpha,
                                                  __m256i d) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i k = div255(_mm256_mullo_epi16(m, _mm256_sub_epi16(full, alphas(c))));
    const __m256i x = _mm256_add_epi16(c, div255(_mm256_mullo_epi16(tint, k)));
    const __m256i y = div255(_mm256_mullo_epi16(x, alpha));
    return _mm256_add_epi16(y, div255(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, alphas(y)))));
}

// Eight pixels at a time; the 256-bit unpacks work within each half, and the pack puts them back the
// same way, so pixel order holds. Returns how many pixels it did.
[[gnu::target("avx2")]] int rowAvx2(const std::uint32_t* c, const std::uint8_t* m, std::uint32_t tint,
                                    unsigned alpha, std::uint32_t* d, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i tint16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(tint)), zero);
    const __m256i alpha16 = _mm256_set1_epi16(short(alpha));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i content = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
        std::uint32_t first, second;
        std::memcpy(&first, m + i, 4);
        std::memcpy(&second, m + i + 4, 4);
        // Skipping is exact, not an approximation: with no drawing and no coverage the formula
        // gives back the target's own bytes.
        if (_mm256_testz_si256(content, content) && (first | second) == 0)
            continue;
        // Pixels 0–3 of the coverage in the low half, 4–7 in the high half, as the pixels lie.
        const __m256i coverage = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_cvtsi32_si128(int(first))), _mm_cvtsi32_si128(int(second)), 1);
        const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i m16 = _mm256_unpacklo_epi8(coverage, zero);
        // Doubling the coverage here and again in the 32-bit unpacks gives each pixel four equal
        // lanes: m0 m1 becomes m0 m0 m1 m1, then m0 four times and m1 four times, matching the
        // channels of the unpacked content.
        const __m256i pairs = _mm256_unpacklo_epi16(m16, m16);
        const __m256i low =
            fourPixels(_mm256_unpacklo_epi8(content, zero), _mm256_unpacklo_epi32(pairs, pairs), tint16,
                       alpha16, _mm256_unpacklo_epi8(target, zero));
        const __m256i high =
            fourPixels(_mm256_unpackhi_epi8(content, zero), _mm256_unpackhi_epi32(pairs, pairs), tint16,
                       alpha16, _mm256_unpackhi_epi8(target, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(low, high));
    }
    return i;
}
#endif

void row(const std::uint32_t* c, const std::uint8_t* m, std::uint32_t tint, unsigned alpha, std::uint32_t* d,
         int count) {
    // The loops share this index, each going on where the wider one stopped: of 23 pixels, AVX2
    // does 16, SSE2 the next 4 and pixel() the last 3.
    int i = 0;
#if defined(__x86_64__)
    if (cpu::hasAvx2())
        i = rowAvx2(c, m, tint, alpha, d, count);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i tint16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(tint)), zero);
    const __m128i alpha16 = _mm_set1_epi16(short(alpha));
    for (; i + 4 <= count; i += 4) {
        const __m128i content = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        std::uint32_t four;
        std::memcpy(&four, m + i, 4);
        const __m128i coverage = _mm_cvtsi32_si128(int(four));
        // Nothing drawn and no shadow: the target stays.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(content, coverage), zero)) == 0xFFFF)
            continue;
        const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i m16 = _mm_unpacklo_epi8(coverage, zero);
        const __m128i pairs = _mm_unpacklo_epi16(m16, m16);
        const __m128i low = twoPixels(_mm_unpacklo_epi8(content, zero), _mm_unpacklo_epi32(pairs, pairs),
                                      tint16, alpha16, _mm_unpacklo_epi8(target, zero));
        const __m128i high = twoPixels(_mm_unpackhi_epi8(content, zero), _mm_unpackhi_epi32(pairs, pairs),
                                       tint16, alpha16, _mm_unpackhi_epi8(target, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        if (c[i] || m[i])
            d[i] = pixel(c[i], m[i], tint, alpha, d[i]);
}

} // namespace

bool ShadowedComposite::draw(cairo_t* cr, cairo_surface_t* group, cairo_surface_t* shadow, int shadowX,
                             int shadowY, std::uint32_t tint, double alpha) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    // The alpha test is written as a negated range so that a NaN is refused as well.
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_surface_get_type(group) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(group) != CAIRO_FORMAT_ARGB32 ||
        cairo_surface_get_type(shadow) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(shadow) != CAIRO_FORMAT_A8 || !(alpha >= 0 && alpha <= 1))
        return false;
    // Cairo reports an error status when the clip is not made of rectangles. A fractional edge is
    // refused too, since it would need pixels partly covered, which the loops below cannot
    // express. The list has to be destroyed on each way out.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    const bool wholePixels = clip->status == CAIRO_STATUS_SUCCESS &&
                             std::all_of(clip->rectangles, clip->rectangles + clip->num_rectangles,
                                         [](const cairo_rectangle_t& r) {
                                             return r.x == std::floor(r.x) && r.y == std::floor(r.y) &&
                                                    r.width == std::floor(r.width) &&
                                                    r.height == std::floor(r.height);
                                         });
    if (!wholePixels) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }

    // Cairo must finish any pending drawing on the surfaces before their memory is read or written
    // directly.
    cairo_surface_flush(target);
    cairo_surface_flush(group);
    cairo_surface_flush(shadow);
    double tx = 0, ty = 0, gx = 0, gy = 0;
    cairo_surface_get_device_offset(target, &tx, &ty);
    cairo_surface_get_device_offset(group, &gx, &gy);
    // A device coordinate plus the offset is a pixel index: with gox at -40, device column 50 is
    // the group's column 10. The offsets are taken as whole pixels.
    const int tox = int(tx), toy = int(ty), gox = int(gx), goy = int(gy);
    auto* targetPixels = cairo_image_surface_get_data(target);
    const std::size_t targetStride = std::size_t(cairo_image_surface_get_stride(target));
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    const auto* groupPixels = cairo_image_surface_get_data(group);
    const std::size_t groupStride = std::size_t(cairo_image_surface_get_stride(group));
    const int groupWidth = cairo_image_surface_get_width(group);
    const int groupHeight = cairo_image_surface_get_height(group);
    const auto* shadowPixels = cairo_image_surface_get_data(shadow);
    const std::size_t shadowStride = std::size_t(cairo_image_surface_get_stride(shadow));
    const int shadowWidth = cairo_image_surface_get_width(shadow);
    const int shadowHeight = cairo_image_surface_get_height(shadow);
    const unsigned level = unsigned(std::lround(alpha * 255));

    for (int r = 0; r < clip->num_rectangles; ++r) {
        // The shadow too is drawn only where the group has pixels. A box over columns 30 to 79,
        // with gox -40, a group 30 wide and a target 100 wide at offset 0, leaves x0 = 40 and x1 =
        // 70.
        const cairo_rectangle_t& box = clip->rectangles[r];
        // In device space: the clip rectangle, the group and the target.
        const int x0 = std::max({int(box.x), -gox, -tox});
        const int y0 = std::max({int(box.y), -goy, -toy});
        const int x1 = std::min({int(box.x + box.width), groupWidth - gox, targetWidth - tox});
        const int y1 = std::min({int(box.y + box.height), groupHeight - goy, targetHeight - toy});
        if (x1 <= x0 || y1 <= y0)
            continue;
        const int count = x1 - x0;
        // The part of each row the shadow covers.
        const int sx0 = std::clamp(shadowX, x0, x1), sx1 = std::clamp(shadowX + shadowWidth, x0, x1);
        // Rows are independent (a region's rectangles do not overlap).
        forEachRowRange(
            y1 - y0,
            [&](int first, int last) {
                // Each range of rows has its own buffer, so threads share no scratch memory. It is
                // cleared for every row because columns beside the shadow, and rows above or below
                // it, must read as zero coverage.
                std::vector<std::uint8_t> coverage(std::size_t(count), 0);
                for (int y = y0 + first; y < y0 + last; ++y) {
                    const int sy = y - shadowY;
                    std::fill(coverage.begin(), coverage.end(), 0);
                    // With x0 = 40, x1 = 70 and a shadow 30 wide at 60, ten bytes go from the
                    // shadow's column 0 to the buffer's position 20. A shadow wholly to one side
                    // clamps to an empty span and is not read.
                    if (sy >= 0 && sy < shadowHeight && sx1 > sx0)
                        std::memcpy(coverage.data() + (sx0 - x0),
                                    shadowPixels + shadowStride * std::size_t(sy) + (sx0 - shadowX),
                                    std::size_t(sx1 - sx0));
                    // Strides count bytes, so the row is added before the cast to 32-bit pixels
                    // and the column after it.
                    const auto* c = reinterpret_cast<const std::uint32_t*>(
                                        groupPixels + groupStride * std::size_t(y + goy)) +
                                    (x0 + gox);
                    auto* d =
                        reinterpret_cast<std::uint32_t*>(targetPixels + targetStride * std::size_t(y + toy)) +
                        (x0 + tox);
                    row(c, coverage.data(), tint, level, d, count);
                }
            },
            64);
        // Cairo has to be told of pixels written behind its back; by now forEachRowRange has
        // returned, so every row of this rectangle is done.
        cairo_surface_mark_dirty_rectangle(target, x0 + tox, y0 + toy, count, y1 - y0);
    }
    cairo_rectangle_list_destroy(clip);
    return true;
}

} // namespace gfx
