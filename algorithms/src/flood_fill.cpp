// Scanline flood fill driven by a stack of row segments: each popped run looks at the row it was not found
// from over its whole length, and at the row it was found from only beyond its parent run, so every pixel
// is tested a bounded number of times. The caller's mask is filled in place, with explicit edge tests: a
// framed working copy would cost two passes over the whole plane even for a fill of a few pixels.
// Without a radius, runs grow and are searched sixteen pixels per SSE2 step, which is where a fill over
// most of a picture spends its time; the radius test stays per pixel.
#include <tesselo/flood_fill.h>
#include <tesselo/log.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TESSELO {
namespace {

// Segment coordinates are 16 bits wide; larger images are refused up front.
constexpr int32_t kMaxSide = 65536;

// One run waiting to be examined: row y, columns l..r, found from the run prev_l..prev_r on row y + dir.
struct FFillSegment {
    uint16_t y;
    uint16_t l;
    uint16_t r;
    uint16_t prev_l;
    uint16_t prev_r;
    int16_t dir;
};

#if defined(__SSE2__)
// Tests sixteen consecutive pixels at once against the same rule as FillRegion::passes without a radius:
// bit k of the result is set when pixel x + k is free in the mask and its RGB lies within the tolerance.
class SixteenPixels {
public:
    SixteenPixels(const int seed_colour[3], unsigned tolerance) {
        // |p - s| <= t exactly when p <= min(s + t, 255) and p >= max(s - t, 0): two saturating
        // differences that are both zero. Channel 3 gets the whole range, so it never fails.
        uint8_t low[4] = {0, 0, 0, 0};
        uint8_t high[4] = {255, 255, 255, 255};
        for (int c = 0; c < 3; ++c) {
            low[c] = static_cast<uint8_t>(std::max(seed_colour[c] - static_cast<int>(tolerance), 0));
            high[c] = static_cast<uint8_t>(std::min(seed_colour[c] + static_cast<int>(tolerance), 255));
        }
        m_low = _mm_set1_epi32(static_cast<int>(std::bit_cast<uint32_t>(low)));
        m_high = _mm_set1_epi32(static_cast<int>(std::bit_cast<uint32_t>(high)));
    }

    unsigned passing(const uint8_t* mask, const uint8_t* image, int x) const {
        const __m128i* pixels = reinterpret_cast<const __m128i*>(image + 4 * x);
        const __m128i zero = _mm_setzero_si128();
        const __m128i in0 = inside(_mm_loadu_si128(pixels), zero);
        const __m128i in1 = inside(_mm_loadu_si128(pixels + 1), zero);
        const __m128i in2 = inside(_mm_loadu_si128(pixels + 2), zero);
        const __m128i in3 = inside(_mm_loadu_si128(pixels + 3), zero);
        const __m128i in = _mm_packs_epi16(_mm_packs_epi32(in0, in1), _mm_packs_epi32(in2, in3));
        const __m128i free =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x)), zero);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(in, free)));
    }

private:
    // All ones in each 32-bit lane whose pixel is within the range, zero elsewhere.
    __m128i inside(__m128i p, __m128i zero) const {
        const __m128i out = _mm_or_si128(_mm_subs_epu8(p, m_high), _mm_subs_epu8(m_low, p));
        return _mm_cmpeq_epi32(out, zero);
    }

    __m128i m_low;
    __m128i m_high;
};

// Sets mask[x + k] to value for the k whose byte of `which` is all ones, leaving the others as they were.
inline void mark(uint8_t* mask, int x, __m128i which, uint8_t value) {
    __m128i* at = reinterpret_cast<__m128i*>(mask + x);
    const __m128i old = _mm_loadu_si128(at);
    _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(which, old),
                                      _mm_and_si128(which, _mm_set1_epi8(static_cast<char>(value)))));
}

// Bytes 0..n-1 all ones, the rest zero (0 <= n <= 16).
inline __m128i first_bytes(int n) {
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(n)));
}
#endif

struct ConnectedComp {
    Rect rect;
    Point seed;
    int32_t value = 0;
    int64_t area = 0;
};

template <bool kLimited> class FillRegion {
public:
    FillRegion(const ImageData& image, uint8_t* mask, uint8_t value, int32_t tolerance, Point seed,
               int32_t radius)
        : m_image(image), m_mask(mask), m_mask_step(image.width), m_value(value), m_seed(seed),
          m_radius(radius), m_seed_colour{pixel(seed)[0], pixel(seed)[1], pixel(seed)[2]},
          m_tolerance(static_cast<unsigned>(tolerance)), m_interval(2 * static_cast<unsigned>(tolerance)) {}

    ConnectedComp run(std::vector<FFillSegment>& stack);

private:
    uint8_t* mask_row(int y) const { return m_mask + static_cast<ptrdiff_t>(y) * m_mask_step; }
    const uint8_t* image_row(int y) const {
        return m_image.data + static_cast<ptrdiff_t>(y) * m_image.stride;
    }
    const uint8_t* pixel(Point p) const { return image_row(p.y) + 4 * p.x; }

    // The colour stays within the tolerance of the seed's own colour (fixed range), channel 3 ignored.
    bool passes(const uint8_t* mask, const uint8_t* image, int x, int y) const {
        if (mask[x] != 0) {
            return false;
        }
        const uint8_t* p = image + 4 * x;
        // -tolerance <= difference <= tolerance as one unsigned compare per channel, combined without
        // branches.
        const bool in_range = (static_cast<unsigned>(p[0] - m_seed_colour[0] + m_tolerance) <= m_interval) &
                              (static_cast<unsigned>(p[1] - m_seed_colour[1] + m_tolerance) <= m_interval) &
                              (static_cast<unsigned>(p[2] - m_seed_colour[2] + m_tolerance) <= m_interval);
        if (!in_range) {
            return false;
        }
        if constexpr (kLimited) {
            const double dx = x - m_seed.x;
            const double dy = y - m_seed.y;
            return std::sqrt(dx * dx + dy * dy) <= m_radius;
        }
        return true;
    }

    // The first x in first..last that passes, or last + 1.
    int next_passing(const uint8_t* mask, const uint8_t* image, int first, int last, int y) const;
    // Marks the pixels right of r that pass, up to the first that does not; returns the last one marked
    // (r when none).
    int grow_right(uint8_t* mask, const uint8_t* image, int r, int y) const;
    // The same leftwards from l.
    int grow_left(uint8_t* mask, const uint8_t* image, int l, int y) const;

    void examine(int y, int first, int last, const FFillSegment& from, std::vector<FFillSegment>& stack);

    const ImageData& m_image;
    uint8_t* m_mask; // contiguous rows
    ptrdiff_t m_mask_step;
    uint8_t m_value;
    Point m_seed;
    int32_t m_radius;
    int m_seed_colour[3];
    unsigned m_tolerance;
    unsigned m_interval;
#if defined(__SSE2__)
    SixteenPixels m_sixteen{m_seed_colour, m_tolerance};
#endif
};

template <bool kLimited>
int FillRegion<kLimited>::next_passing(const uint8_t* mask, const uint8_t* image, int first, int last,
                                       int y) const {
    int x = first;
#if defined(__SSE2__)
    if constexpr (!kLimited) {
        for (; x + 15 <= last; x += 16) {
            if (const unsigned bits = m_sixteen.passing(mask, image, x); bits != 0) {
                return x + std::countr_zero(bits);
            }
        }
    }
#endif
    while (x <= last && !passes(mask, image, x, y)) {
        ++x;
    }
    return x;
}

template <bool kLimited>
int FillRegion<kLimited>::grow_right(uint8_t* mask, const uint8_t* image, int r, int y) const {
    const int width = m_image.width;
#if defined(__SSE2__)
    if constexpr (!kLimited) {
        const __m128i value = _mm_set1_epi8(static_cast<char>(m_value));
        while (r + 16 < width) {
            const unsigned bits = m_sixteen.passing(mask, image, r + 1);
            if (bits == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + r + 1), value);
                r += 16;
                continue;
            }
            const int n = std::countr_one(bits); // pixels r + 1 .. r + n pass, r + n + 1 does not
            mark(mask, r + 1, first_bytes(n), m_value);
            return r + n;
        }
    }
#endif
    while (r + 1 < width && passes(mask, image, r + 1, y)) {
        mask[++r] = m_value;
    }
    return r;
}

template <bool kLimited>
int FillRegion<kLimited>::grow_left(uint8_t* mask, const uint8_t* image, int l, int y) const {
#if defined(__SSE2__)
    if constexpr (!kLimited) {
        const __m128i value = _mm_set1_epi8(static_cast<char>(m_value));
        while (l >= 16) {
            const unsigned bits = m_sixteen.passing(mask, image, l - 16);
            if (bits == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + l - 16), value);
                l -= 16;
                continue;
            }
            // Pixels l - n .. l - 1 pass, l - n - 1 does not.
            const int n = std::countl_one(static_cast<uint16_t>(bits));
            mark(mask, l - 16, _mm_andnot_si128(first_bytes(16 - n), _mm_set1_epi8(-1)), m_value);
            return l - n;
        }
    }
#endif
    while (l > 0 && passes(mask, image, l - 1, y)) {
        mask[--l] = m_value;
    }
    return l;
}

// Looks for runs on row y over columns first..last that touch the segment `from` (one row away).
template <bool kLimited>
void FillRegion<kLimited>::examine(int y, int first, int last, const FFillSegment& from,
                                   std::vector<FFillSegment>& stack) {
    if (first > last || y < 0 || y >= m_image.height) {
        return; // an empty range, or a row outside the image
    }
    uint8_t* mask = mask_row(y);
    const uint8_t* image = image_row(y);
    for (int i = next_passing(mask, image, first, last, y); i <= last;
         i = next_passing(mask, image, i, last, y)) {
        mask[i] = m_value;
        const int l = grow_left(mask, image, i, y);
        const int r = grow_right(mask, image, i, y);
        stack.push_back({static_cast<uint16_t>(y), static_cast<uint16_t>(l), static_cast<uint16_t>(r), from.l,
                         from.r, static_cast<int16_t>(from.y - y)});
        i = r + 2; // r + 1 failed the test (or is past the row)
    }
}

template <bool kLimited> ConnectedComp FillRegion<kLimited>::run(std::vector<FFillSegment>& stack) {
    const int y0 = m_seed.y;
    uint8_t* mask = mask_row(y0);
    const uint8_t* image = image_row(y0);
    mask[m_seed.x] = m_value;
    const int r = grow_right(mask, image, m_seed.x, y0);
    const int l = grow_left(mask, image, m_seed.x, y0);
    // An empty parent run: both neighbouring rows are examined over the whole seed run.
    stack.push_back({static_cast<uint16_t>(y0), static_cast<uint16_t>(l), static_cast<uint16_t>(r),
                     static_cast<uint16_t>(r + 1), static_cast<uint16_t>(r), 1});

    ConnectedComp comp;
    int min_x = l, max_x = r, min_y = y0, max_y = y0;
    while (!stack.empty()) {
        const FFillSegment seg = stack.back();
        stack.pop_back();
        const int y = seg.y;
        const int d = seg.dir;
        comp.area += seg.r - seg.l + 1;
        min_x = std::min<int>(min_x, seg.l);
        max_x = std::max<int>(max_x, seg.r);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
        examine(y - d, seg.l, seg.r, seg, stack);
        examine(y + d, seg.l, seg.prev_l - 1, seg, stack);
        examine(y + d, seg.prev_r + 1, seg.r, seg, stack);
    }
    comp.rect = {min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
    comp.seed = m_seed;
    comp.value = m_value;
    return comp;
}

} // namespace

int32_t flood_fill(const ImageData& image, const ImageData& mask, Point seed, Rect& bounds, int32_t radius,
                   int32_t tolerance) {
    if (image.channels != 4) {
        log_print("input channels must be 4!\n");
        return 0;
    }
    if (mask.width != image.width || mask.height != image.height || mask.channels != 1) {
        log_print("mask size must be same as image, mask channel must be one!\n");
        return 0;
    }
    if (seed.x < 0 || seed.x >= image.width || seed.y < 0 || seed.y >= image.height) {
        log_print("seed point must be between (0,0) and (width-1, height-1)!\n");
        return 0;
    }
    if (tolerance < 0 || tolerance > 255) {
        log_print("threshold must be between 0 and 255!\n");
        return 0;
    }
    if (image.width >= kMaxSide || image.height >= kMaxSide) {
        log_print("image width and height must be less than 65536!\n");
        return 0;
    }

    const int32_t width = image.width;
    const int32_t height = image.height;
    if (mask.data[static_cast<ptrdiff_t>(seed.y) * width + seed.x] != 0) {
        bounds = {0, 0, 0, 0};
        return 0;
    }

    std::vector<FFillSegment> stack;
    stack.reserve(2 * static_cast<size_t>(std::max(width, height)));
    const ConnectedComp comp =
        radius < 1 ? FillRegion<false>(image, mask.data, 255, tolerance, seed, radius).run(stack)
                   : FillRegion<true>(image, mask.data, 255, tolerance, seed, radius).run(stack);
    bounds = comp.rect;
    return static_cast<int32_t>(std::min<int64_t>(comp.area, std::numeric_limits<int32_t>::max()));
}

} // namespace TESSELO
