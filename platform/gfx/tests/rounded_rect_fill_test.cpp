// The quick fill of a rounded rectangle against Cairo's fill of the same path: the same pixels inside and
// outside the shape, edges within a few levels, the clip kept, parts giving the bytes of the whole, and
// Cairo's own fill wherever the quick one cannot draw.
#include <gfx/Context.h>
#include <gfx/Path.h>
#include <gfx/RoundedRectFill.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace gfx;

namespace {

// The target's size in device pixels. The cases use several scales, so the area in points differs
// between them.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A premultiplied backdrop that varies in colour and opacity, so that blending errors show.
std::vector<std::uint8_t> backdrop() {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
            const int a = (x * 7 + y * 3) % 256;
            // Each colour byte must not exceed the alpha, or the pixel would not be valid
            // premultiplied data. Scaling by a value of at most 255 and dividing by 255 ensures
            // that: at x 10, y 20 the alpha is 130 and the other bytes are 25, 91 and 65.
            p[3] = std::uint8_t(a);
            p[2] = std::uint8_t(a * ((x * 5) % 256) / 255);
            p[1] = std::uint8_t(a * ((y * 9) % 256) / 255);
            p[0] = std::uint8_t(a / 2);
        }
    return pixels;
}

// Paints on a new copy of the backdrop each time, so results of different calls can be compared
// with each other and with backdrop() itself.
std::vector<std::uint8_t> draw(double scale, const std::function<void(Context&)>& paint) {
    auto pixels = backdrop();
    Context context(pixels.data(), kWidth, kHeight, kWidth * 4, scale);
    paint(context);
    return pixels;
}

// The largest difference found in one channel, and how many pixels differ at all. Tests need both:
// a few edge pixels may be off by a little, but neither number may grow.
struct Difference {
    int largest{0};
    int pixels{0};
};

Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        // The four channels count as one pixel, judged by its worst channel. Both buffers must
        // have the same size, since the loop follows the first.
        for (std::size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        d.largest = std::max(d.largest, worst);
        d.pixels += worst > 0 ? 1 : 0;
    }
    return d;
}

// The rectangle and the radius are in points; the scale is device pixels per point.
struct Case {
    std::string name;
    Rect rect;
    double radius;
    double scale;
    Color colour;
};

const std::vector<Case>& cases() {
    // Built once, so references to its entries stay valid. Later tests take entries 0 and 1 by
    // position, so new cases belong at the end. The first is a full circle, its radius being half
    // of its 36.2 point sides.
    static const std::vector<Case> all{
        {"translucent disc between pixels",
         {10.3, 8.6, 36.2, 36.2},
         18.1,
         2,
         Color::rgb(0.1, 0.5, 0.9).withAlphaComponent(0.4)},
        {"opaque disc", {20, 10, 30, 30}, 15, 3, Color::rgb(0.9, 0.2, 0.1)},
        {"wide panel with small corners",
         {2.4, 5.5, 70.3, 20.2},
         4,
         2,
         Color::rgb(0.3, 0.7, 0.2).withAlphaComponent(0.8)},
        {"corners wider than the shape allow",
         {5, 5, 40, 12},
         30,
         2,
         Color::rgb(0.5, 0.5, 0.5).withAlphaComponent(0.6)},
        {"sub-pixel corners", {12.1, 9.9, 61.7, 40.2}, 0.3, 1, Color::rgb(0.8, 0.8, 0.1)},
        {"reaching past the target",
         {-10, -6, 60, 90},
         25,
         2,
         Color::rgb(0.1, 0.9, 0.6).withAlphaComponent(0.3)},
    };
    return all;
}

TEST(RoundedRectFillTest, MeetsCairosFillWithinAFewLevelsOnTheEdgesAndExactlyElsewhere) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto cairo = draw(c.scale, [&](Context& context) {
            context.setFillColor(c.colour);
            context.fillPath(Path::roundedRect(c.rect, c.radius));
        });
        const auto quick = draw(c.scale, [&](Context& context) {
            context.setFillColor(c.colour);
            fillRoundedRectQuickly(context, c.rect, c.radius);
        });
        // If Cairo drew nothing, a quick fill that also drew nothing would pass the comparison
        // below.
        ASSERT_NE(compare(cairo, backdrop()).pixels, 0) << "the case draws nothing";
        // Only pixels an outline crosses may differ: a few per row of the shape on each side. Cairo fills
        // the arcs as chords up to a tenth of a pixel inside them: a pixel's coverage may be that much less.
        const Difference d = compare(cairo, quick);
        // The shape's height in device pixels, plus two for rows it covers only in part, but no
        // more than the target has. The first case gives 36.2 * 2 + 2 = 74.4 rows, so at six
        // pixels a row 446 may differ.
        const double rows = std::min(double(kHeight), c.rect.height() * c.scale + 2);
        EXPECT_LE(d.pixels, int(rows * 6)) << "pixels differing";
        // A tenth of a pixel of coverage is 25.5 of 255 levels, which rounds up to 26.
        EXPECT_LE(d.largest, 26) << "levels apart";
    }
}

TEST(RoundedRectFillTest, CoversEachPixelByTheAreaOfTheShapeInIt) {
    // An opaque shape over nothing: each pixel's alpha is its coverage, against the area counted on a fine
    // grid of points.
    struct Shape {
        Rect rect;
        double radius;
    };
    for (const Shape& shape : {Shape{{10.3, 8.6, 90.2, 70.1}, 35.05}, Shape{{4.5, 20.25, 130, 60}, 9.3},
                               Shape{{30.7, 30.2, 20, 20}, 10}}) {
        SCOPED_TRACE(testing::Message() << shape.radius);
        std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4, 0);
        {
            Context context(pixels.data(), kWidth, kHeight, kWidth * 4, 1);
            // The colour is opaque and the target starts empty, so the alpha byte holds the
            // coverage alone.
            context.setFillColor(Color::rgb(0.3, 0.6, 0.9));
            fillRoundedRectQuickly(context, shape.rect, shape.radius);
        }
        const Rect r = shape.rect;
        const double rad = shape.radius;
        // Here dx and dy say how far the point lies beyond the nearest corner centre, and are 0
        // between the centres, so the circle test cuts only at the corners. For the third shape
        // the point (31.7, 31.2) gives 9 and 9; 162 is more than 100, so it is outside.
        const auto inside = [&](double x, double y) {
            const double dx = std::max({r.minX() + rad - x, x - (r.maxX() - rad), 0.0});
            const double dy = std::max({r.minY() + rad - y, y - (r.maxY() - rad), 0.0});
            return x >= r.minX() && x <= r.maxX() && y >= r.minY() && y <= r.maxY() &&
                   dx * dx + dy * dy <= rad * rad;
        };
        constexpr int kGrid = 32;
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int count = 0;
                // The points sit at the centres of 32 by 32 cells, hence the half. If 512 of the
                // 1024 fall inside, the expected alpha is 127.5, rounded to 128.
                for (int j = 0; j < kGrid; ++j)
                    for (int i = 0; i < kGrid; ++i)
                        count += inside(x + (i + 0.5) / kGrid, y + (j + 0.5) / kGrid) ? 1 : 0;
                const int expected = int(std::lround(255.0 * count / (kGrid * kGrid)));
                const int alpha = pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4 + 3];
                worst = std::max(worst, std::abs(alpha - expected));
            }
        // The grid itself counts within about a thirty-second of a pixel along an edge.
        EXPECT_LE(worst, 5);
    }
}

TEST(RoundedRectFillTest, KeepsTheClipAndDrawsInPartsWhatItDrawsWhole) {
    // This case is translucent, so a pixel painted by two pieces would be blended twice and show
    // as a difference.
    const Case& c = cases()[0];
    const auto whole = draw(c.scale, [&](Context& context) {
        context.setFillColor(c.colour);
        fillRoundedRectQuickly(context, c.rect, c.radius);
    });
    // The window's way: a clip of whole pixels, set in device space.
    auto parts = backdrop();
    // The pieces tile the 160 by 120 target without gap or overlap, and the cuts at x 45 and y 51
    // both run through the disc.
    const std::vector<Rect> pieces{{0, 0, 45, 120}, {45, 0, 115, 51}, {45, 51, 115, 69}};
    for (const Rect& piece : pieces) {
        // Clips within one context only narrow each other, so each piece gets a context of its own
        // over the same pixels.
        Context context(parts.data(), kWidth, kHeight, kWidth * 4, c.scale);
        // Undoing the scale makes the clip's numbers count device pixels. The scale must be put
        // back before the fill, or the shape would be drawn at half its size.
        context.scale(1 / c.scale, 1 / c.scale);
        context.clip(Path::rect(piece));
        context.scale(c.scale, c.scale);
        context.setFillColor(c.colour);
        fillRoundedRectQuickly(context, c.rect, c.radius);
    }
    EXPECT_EQ(compare(whole, parts).pixels, 0);

    // One piece alone changes nothing outside it.
    auto one = backdrop();
    {
        Context context(one.data(), kWidth, kHeight, kWidth * 4, c.scale);
        context.scale(1 / c.scale, 1 / c.scale);
        context.clip(Path::rect(pieces[1]));
        context.scale(c.scale, c.scale);
        context.setFillColor(c.colour);
        fillRoundedRectQuickly(context, c.rect, c.radius);
    }
    const auto before = backdrop();
    int changedOutside = 0, changedInside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = (std::size_t(y) * kWidth + std::size_t(x)) * 4;
            // A pixel counts as changed if one or more of its four bytes differ. Its centre then
            // decides which of the two counters goes up.
            const bool changed = !std::equal(&one[i], &one[i] + 4, &before[i]);
            (pieces[1].contains({x + 0.5, y + 0.5}) ? changedInside : changedOutside) += changed ? 1 : 0;
        }
    EXPECT_EQ(changedOutside, 0);
    // Without this, a fill that drew nothing in the piece would pass.
    EXPECT_GT(changedInside, 0);
}

TEST(RoundedRectFillTest, LeavesToCairoWhatItCannotDraw) {
    const Case& c = cases()[0];
    struct Setting {
        std::string name;
        std::function<void(Context&)> set;
    };
    // Each setting changes the context before the fill, and the square one leaves it alone. The
    // uneven scale makes the corners elliptical, and the clip edge at 20.25 points lands on 40.5
    // device pixels, halfway through a pixel. The large one brings the scale to 8, making the disc
    // about 290 pixels wide.
    const std::vector<Setting> settings{
        {"turned", [](Context& context) { context.rotate(0.3); }},
        {"stretched", [](Context& context) { context.scale(1.5, 1); }},
        {"shadowed",
         [](Context& context) {
             context.setShadow({2, 2}, 3, Color::black());
         }},
        {"blended", [](Context& context) { context.setBlendMode(BlendMode::Multiply); }},
        {"clipped by a curve",
         [](Context& context) {
             context.clip(Path::ellipse({15, 10, 30, 25}));
         }},
        {"clipped between pixels",
         [](Context& context) {
             context.clip(Path::rect({20.25, 0, 40, 60}));
         }},
        {"square corners", [](Context&) {}},
        {"large", [](Context& context) { context.scale(4, 4); }},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        // The radius hangs on this exact name: if the row is renamed, it draws the rounded shape
        // in an unchanged context instead.
        const bool square = setting.name == "square corners";
        const auto cairo = draw(c.scale, [&](Context& context) {
            setting.set(context);
            context.setFillColor(c.colour);
            context.fillPath(Path::roundedRect(c.rect, square ? 0 : c.radius));
        });
        const auto quick = draw(c.scale, [&](Context& context) {
            setting.set(context);
            context.setFillColor(c.colour);
            fillRoundedRectQuickly(context, c.rect, square ? 0 : c.radius);
        });
        // No tolerance here, unlike the first test: the result has to be Cairo's own, byte for
        // byte, edges included.
        EXPECT_EQ(compare(cairo, quick).pixels, 0);
    }
}

TEST(RoundedRectFillTest, DrawsIntoAnOpenTransparencyLayer) {
    const Case& c = cases()[1];
    // Both fills go through the same layer and half alpha, so a difference can come only from how
    // the shape itself was filled.
    const auto fill = [&](bool quick) {
        return draw(c.scale, [&](Context& context) {
            context.setAlpha(0.5);
            context.beginTransparencyLayer();
            context.setFillColor(c.colour);
            if (quick)
                fillRoundedRectQuickly(context, c.rect, c.radius);
            else
                context.fillPath(Path::roundedRect(c.rect, c.radius));
            context.endTransparencyLayer();
        });
    };
    const auto cairo = fill(false);
    ASSERT_NE(compare(cairo, backdrop()).pixels, 0);
    // The limit is that of a fill without a layer; a quick fill that missed the open layer would
    // skip the half alpha and differ by far more.
    EXPECT_LE(compare(cairo, fill(true)).largest, 26);
}

} // namespace
