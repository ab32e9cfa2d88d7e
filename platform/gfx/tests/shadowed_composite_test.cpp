// The one-pass composite of a drawing over its shadow against Cairo's two passes: the shadow put under
// the drawing in its group (dest-over), then the group painted at the alpha.
#include "ShadowedComposite.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace gfx;

namespace {

// A premultiplied ARGB32 surface of random pixels (some empty, some opaque) at a device offset.
cairo_surface_t* randomPixels(std::mt19937& random, int w, int h, double ox, double oy) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int kind = int(random() % 4);
            const unsigned a = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
            std::uint32_t p = a << 24;
            for (int c = 0; c < 3; ++c)
                p |= (a ? std::uint32_t(random() % (a + 1)) : 0) << (8 * c);
            std::memcpy(data + std::size_t(y) * stride + std::size_t(x) * 4, &p, 4);
        }
    cairo_surface_mark_dirty(s);
    cairo_surface_set_device_offset(s, ox, oy);
    return s;
}

cairo_surface_t* copyOf(cairo_surface_t* s) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(s), w, h);
    cairo_surface_flush(s);
    std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(s),
                std::size_t(cairo_image_surface_get_stride(s)) * h);
    cairo_surface_mark_dirty(copy);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(s, &ox, &oy);
    cairo_surface_set_device_offset(copy, ox, oy);
    return copy;
}

int largestDifference(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const auto* pa = cairo_image_surface_get_data(a);
    const auto* pb = cairo_image_surface_get_data(b);
    const std::size_t size =
        std::size_t(cairo_image_surface_get_stride(a)) * cairo_image_surface_get_height(a);
    int largest = 0;
    for (std::size_t i = 0; i < size; ++i)
        largest = std::max(largest, std::abs(int(pa[i]) - int(pb[i])));
    return largest;
}

struct Clip {
    int x, y, w, h;
};

void clipTo(cairo_t* cr, const std::vector<Clip>& clips) {
    for (const Clip& c : clips)
        cairo_rectangle(cr, c.x, c.y, c.w, c.h);
    if (!clips.empty())
        cairo_clip(cr);
}

} // namespace

// Widths that leave every tail of the vector loops, the group and shadow at offsets on a target at an
// offset of its own, one clip rectangle or two, alphas from none to full: within two levels of Cairo's
// (each rounds its two steps a little differently).
TEST(ShadowedComposite, MatchesTheShadowPutUnderTheGroupThenPaintedAtTheAlpha) {
    struct Case {
        int groupW, groupH;
        double groupOX, groupOY;
        int shadowW, shadowH, shadowX, shadowY;
        double alpha;
        std::vector<Clip> clips;
    };
    const Case cases[] = {
        {37, 21, -4, -6, 40, 24, 2, 3, 0.6, {{0, 0, 120, 90}}},
        {8, 5, 0, 0, 12, 9, -2, -2, 0.35, {{0, 0, 120, 90}}},
        {61, 40, -10, -12, 44, 36, 12, 20, 1, {{0, 0, 40, 90}, {50, 10, 30, 40}}},
        {3, 2, -1, -1, 4, 4, 0, 0, 0.5, {{0, 0, 120, 90}}},
        {29, 33, -30, -20, 36, 36, 26, 16, 0, {{20, 15, 60, 50}}},
    };
    std::mt19937 random(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groupW << " x " << c.groupH << " at alpha " << c.alpha);
        cairo_surface_t* target = randomPixels(random, 120, 90, 3, 2);
        cairo_surface_t* expected = copyOf(target);
        cairo_surface_t* group = randomPixels(random, c.groupW, c.groupH, c.groupOX, c.groupOY);
        cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_A8, c.shadowW, c.shadowH);
        auto* coverage = cairo_image_surface_get_data(shadow);
        for (int i = 0; i < cairo_image_surface_get_stride(shadow) * c.shadowH; ++i)
            coverage[i] = std::uint8_t(i % 5 == 0 ? 0 : random() % 256);
        cairo_surface_mark_dirty(shadow);
        // A translucent tint, premultiplied: (0.8, 0.4, 0.2) at 0.6.
        const std::uint32_t tint = 153u << 24 | 122u << 16 | 61u << 8 | 31u;

        cairo_t* cr = cairo_create(target);
        clipTo(cr, c.clips);
        ASSERT_TRUE(ShadowedComposite::draw(cr, group, shadow, c.shadowX, c.shadowY, tint, c.alpha));
        cairo_destroy(cr);

        cairo_surface_t* under = copyOf(group);
        cairo_t* g = cairo_create(under);
        cairo_set_operator(g, CAIRO_OPERATOR_DEST_OVER);
        cairo_set_source_rgba(g, 122 / 153.0, 61 / 153.0, 31 / 153.0, 153 / 255.0);
        cairo_mask_surface(g, shadow, c.shadowX, c.shadowY);
        cairo_destroy(g);
        cairo_t* e = cairo_create(expected);
        clipTo(e, c.clips);
        cairo_pattern_t* content = cairo_pattern_create_for_surface(under);
        cairo_set_source(e, content);
        cairo_paint_with_alpha(e, c.alpha);
        cairo_pattern_destroy(content);
        cairo_destroy(e);

        EXPECT_LE(largestDifference(target, expected), 2);
        for (cairo_surface_t* s : {target, expected, group, shadow, under})
            cairo_surface_destroy(s);
    }
}

// A clip by a path, or a target other than premultiplied colour, is left to Cairo: nothing is drawn.
TEST(ShadowedComposite, LeavesClipsByAPathAndOtherTargetsAlone) {
    std::mt19937 random(9);
    cairo_surface_t* group = randomPixels(random, 20, 20, 0, 0);
    cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_A8, 24, 24);
    for (const bool byPath : {true, false}) {
        SCOPED_TRACE(byPath ? "clip by a path" : "RGB24 target");
        cairo_surface_t* target = byPath ? randomPixels(random, 40, 40, 0, 0)
                                         : cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
        cairo_surface_t* before = copyOf(target);
        cairo_t* cr = cairo_create(target);
        if (byPath) {
            cairo_arc(cr, 20, 20, 15, 0, 6.3);
            cairo_clip(cr);
        }
        EXPECT_FALSE(ShadowedComposite::draw(cr, group, shadow, 0, 0, 0xff000000u, 0.5));
        cairo_destroy(cr);
        EXPECT_EQ(largestDifference(target, before), 0);
        cairo_surface_destroy(target);
        cairo_surface_destroy(before);
    }
    cairo_surface_destroy(group);
    cairo_surface_destroy(shadow);
}
