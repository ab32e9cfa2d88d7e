// Scanline flood fill driven by a stack of row segments: each popped run looks at the row it was not found
// from over its whole length, and at the row it was found from only beyond its parent run, so every pixel
// is tested a bounded number of times. The caller's mask is filled in place, with explicit edge tests: a
// framed working copy would cost two passes over the whole plane even for a fill of a few pixels.
#include <tesselo/flood_fill.h>
#include <tesselo/log.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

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
          m_radius(radius), m_tolerance(static_cast<unsigned>(tolerance)),
          m_interval(2 * static_cast<unsigned>(tolerance)) {
        const uint8_t* s = image.data + static_cast<ptrdiff_t>(seed.y) * image.stride + seed.x * 4;
        m_seed_colour[0] = s[0];
        m_seed_colour[1] = s[1];
        m_seed_colour[2] = s[2];
    }

    ConnectedComp run(std::vector<FFillSegment>& stack);

private:
    uint8_t* mask_row(int y) const { return m_mask + static_cast<ptrdiff_t>(y) * m_mask_step; }
    const uint8_t* image_row(int y) const {
        return m_image.data + static_cast<ptrdiff_t>(y) * m_image.stride;
    }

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

    void examine(int y, int first, int last, const FFillSegment& from, std::vector<FFillSegment>& stack);

    const ImageData& m_image;
    uint8_t* m_mask; // contiguous rows
    ptrdiff_t m_mask_step;
    uint8_t m_value;
    Point m_seed;
    int32_t m_radius;
    int m_seed_colour[3] = {};
    unsigned m_tolerance;
    unsigned m_interval;
};

// Looks for runs on row y over columns first..last that touch the segment `from` (one row away).
template <bool kLimited>
void FillRegion<kLimited>::examine(int y, int first, int last, const FFillSegment& from,
                                   std::vector<FFillSegment>& stack) {
    if (first > last || y < 0 || y >= m_image.height) {
        return; // an empty range, or a row outside the image
    }
    const int width = m_image.width;
    uint8_t* mask = mask_row(y);
    const uint8_t* image = image_row(y);
    for (int i = first; i <= last; ++i) {
        if (!passes(mask, image, i, y)) {
            continue;
        }
        mask[i] = m_value;
        int l = i;
        while (l > 0 && passes(mask, image, l - 1, y)) {
            mask[--l] = m_value;
        }
        int r = i;
        while (r + 1 < width && passes(mask, image, r + 1, y)) {
            mask[++r] = m_value;
        }
        stack.push_back({static_cast<uint16_t>(y), static_cast<uint16_t>(l), static_cast<uint16_t>(r), from.l,
                         from.r, static_cast<int16_t>(from.y - y)});
        i = r + 1; // r + 1 failed the test; the loop moves on to r + 2
    }
}

template <bool kLimited> ConnectedComp FillRegion<kLimited>::run(std::vector<FFillSegment>& stack) {
    const int y0 = m_seed.y;
    uint8_t* mask = mask_row(y0);
    const uint8_t* image = image_row(y0);
    mask[m_seed.x] = m_value;
    const int width = m_image.width;
    int l = m_seed.x;
    int r = m_seed.x;
    while (r + 1 < width && passes(mask, image, r + 1, y0)) {
        mask[++r] = m_value;
    }
    while (l > 0 && passes(mask, image, l - 1, y0)) {
        mask[--l] = m_value;
    }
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
