// Outlined text drawn through the kept glyph outlines, against the same text stroked as one path (a
// dash far longer than the text keeps the path stroke: dashes never go through the kept outlines).
#include <gfx/AttributedString.h>
#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>
#include <gfx/LineStyle.h>
#include <gfx/TextDrawingMode.h>
#include <gfx/TextLayout.h>

#include "GlyphOutlineCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

using namespace gfx;

namespace {

constexpr std::array<double, 1> kSolidDash{1e6};

struct Ink {
    int x0{1 << 30}, y0{1 << 30}, x1{-1}, y1{-1};
    double alphaSum{0};
    int maxAlpha{0};
};

Ink inkOf(const Image& image) {
    Ink ink;
    const auto rgba = image.converted(Image::Format::RGBA8);
    const int w = rgba->pixelWidth();
    for (int y = 0; y < rgba->pixelHeight(); ++y)
        for (int x = 0; x < w; ++x) {
            const int a = rgba->pixels()[(std::size_t(y) * w + x) * 4 + 3];
            ink.alphaSum += a;
            ink.maxAlpha = std::max(ink.maxAlpha, a);
            if (a > 127) {
                ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
            }
        }
    return ink;
}

// Alpha differences: the largest, and how many pixels differ by more than `tolerance`.
std::pair<int, int> differences(const Image& a, const Image& b, int tolerance) {
    const auto pa = a.converted(Image::Format::RGBA8), pb = b.converted(Image::Format::RGBA8);
    int largest = 0, over = 0;
    for (std::size_t i = 3; i < pa->pixels().size(); i += 4) {
        const int d = std::abs(int(pa->pixels()[i]) - int(pb->pixels()[i]));
        largest = std::max(largest, d);
        over += d > tolerance;
    }
    return {largest, over};
}

std::shared_ptr<Image> outlined(const AttributedString& text, const std::function<void(Context&)>& place,
                                double width, const Color& color, bool pathStroke) {
    return ImageRenderer({420, 260}, 1).image([&](Context& c) {
        place(c);
        c.setTextDrawingMode(TextDrawingMode::Stroke);
        c.setLineJoin(LineJoin::Round);
        c.setLineWidth(width);
        if (pathStroke)
            c.setLineDash(0, kSolidDash);
        TextLayout(text).draw(c, {0, 0}, color);
    });
}

} // namespace

// Upright, scaled, turned and slanted: the kept outlines sit where the path's stroke lies (the same
// ink box within a pixel, the same amount of ink within 1 %); only antialiased edges may differ, by
// the quarter pixel the glyphs are placed to (as filled glyphs are).
TEST(GlyphOutlineCache, OutlinesMatchTheStrokedPath) {
    struct Case {
        const char* what;
        std::function<void(Context&)> place;
        double width;
    };
    const Case cases[] = {
        {"upright", [](Context& c) { c.translate(20.3, 30.6); }, 6},
        {"scaled by 1.7",
         [](Context& c) {
             c.translate(15, 20);
             c.scale(1.7, 1.7);
         },
         4},
        {"turned 30 degrees",
         [](Context& c) {
             c.translate(60, 20);
             c.rotate(std::numbers::pi / 6);
         },
         5},
        {"thin", [](Context& c) { c.translate(10.5, 40.25); }, 1},
    };
    TextAttributes attributes;
    attributes.font = Font::namedOrSystem("Inter-Regular", 64);
    const AttributedString text("Outline gQ", attributes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlyphOutlineCache::shared().clear();
        const auto kept = outlined(text, c.place, c.width, Color::black(), false);
        EXPECT_GT(GlyphOutlineCache::shared().bytes(), 0U) << "drawn through the kept outlines";
        const auto path = outlined(text, c.place, c.width, Color::black(), true);
        const Ink a = inkOf(*kept), b = inkOf(*path);
        ASSERT_GT(b.alphaSum, 255 * 500.0);
        EXPECT_NEAR(a.x0, b.x0, 1);
        EXPECT_NEAR(a.y0, b.y0, 1);
        EXPECT_NEAR(a.x1, b.x1, 1);
        EXPECT_NEAR(a.y1, b.y1, 1);
        EXPECT_NEAR(a.alphaSum / b.alphaSum, 1, 0.01);
        const auto [largest, over] = differences(*kept, *path, 96);
        EXPECT_EQ(over, 0) << "largest difference " << largest;
    }
}

// Neighbouring outlines that overlap take a translucent colour once, as one stroked path does.
TEST(GlyphOutlineCache, ATranslucentColourIsAppliedOnceWhereOutlinesOverlap) {
    TextAttributes attributes;
    attributes.font = Font::namedOrSystem("Inter-Regular", 64);
    attributes.kern = -12;
    const AttributedString text("mmmm", attributes);
    const auto place = [](Context& c) { c.translate(20, 30); };
    const Color half = Color::rgb(0, 0, 1, 0.5);
    const auto kept = outlined(text, place, 14, half, false);
    const auto path = outlined(text, place, 14, half, true);
    EXPECT_LE(inkOf(*kept).maxAlpha, 129);
    EXPECT_EQ(inkOf(*kept).maxAlpha, inkOf(*path).maxAlpha);
}

// Drawn again, the text reuses what was kept (nothing more kept, the same pixels); a change of width
// keeps new outlines; the kept bytes never pass the budget.
TEST(GlyphOutlineCache, OutlinesAreKeptPerStyleWithinTheBudget) {
    GlyphOutlineCache::shared().clear();
    TextAttributes attributes;
    attributes.font = Font::namedOrSystem("Inter-Regular", 48);
    const AttributedString text("kept outlines", attributes);
    const auto place = [](Context& c) { c.translate(10, 20); };
    const auto first = outlined(text, place, 5, Color::black(), false);
    const std::size_t kept = GlyphOutlineCache::shared().bytes();
    const auto again = outlined(text, place, 5, Color::black(), false);
    EXPECT_EQ(GlyphOutlineCache::shared().bytes(), kept);
    EXPECT_EQ(differences(*first, *again, 0).second, 0);
    outlined(text, place, 7, Color::black(), false);
    EXPECT_GT(GlyphOutlineCache::shared().bytes(), kept);

    // Large glyphs at many sizes: far more outlines than the budget holds.
    for (int size = 200; size < 400; size += 10) {
        attributes.font = Font::namedOrSystem("Inter-Regular", size);
        outlined(AttributedString("WMB", attributes), place, 9, Color::black(), false);
        EXPECT_LE(GlyphOutlineCache::shared().bytes(), GlyphOutlineCache::kBudget);
    }
    GlyphOutlineCache::shared().clear();
    EXPECT_EQ(GlyphOutlineCache::shared().bytes(), 0U);
}
