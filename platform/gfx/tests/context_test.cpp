/*
 * Draws small pictures through a Context and checks chosen pixels of the outcome. The usual path
 * is a lambda given to render(), which returns an Image; pixelAt() turns one of its pixels into
 * premultiplied doubles and expectPx() compares them. Expected blend results are worked out by
 * blendOver() and porterDuff() from the formulas, independently of the renderer. Drawing is given
 * in points while pixels are read in device pixels, so positions differ by the scale. Shapes whose
 * edges fall on pixel boundaries are compared exactly; blends and gradients get a tolerance of a
 * few 255ths.
 */
#include <gfx/Context.h>
#include <gfx/Gradient.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

using namespace gfx;

namespace {

// Premultiplied RGBA in 0...1.
struct Px {
    double r, g, b, a;
};

// Takes device pixels, not points, and does no bounds check, so x and y must lie inside the image.
// The values stay premultiplied: opaque red drawn at half alpha reads as about {0.5, 0, 0, 0.5}.
Px pixelAt(const Image& image, int x, int y) {
    auto bgra = image.converted(Image::Format::BGRA8Premultiplied);
    const std::uint8_t* p = bgra->row(y) + x * 4;
    // The converted bytes are in the order blue, green, red, alpha, so red is p[2].
    return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0};
}

// A tolerance of 0 demands exact equality, as EXPECT_NEAR accepts a difference up to and including
// the bound.
void expectPx(const Px& actual, const Px& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what << " (red)";
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what << " (green)";
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what << " (blue)";
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what << " (alpha)";
}

// The size is in points; the image has size times scale pixels. An empty size yields no image, and
// callers dereference the result without asking.
std::shared_ptr<Image> render(Size size, double scale, const std::function<void(Context&)>& draw) {
    return ImageRenderer(size, scale).image(draw);
}

// Straight colour + alpha, the way the formulas are written.
struct Straight {
    double r, g, b, a;
};

Px premultiplied(Straight c) {
    return {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

// W3C Compositing and Blending: source-over with a separable blend function B(Cb, Cs).
Px blendOver(Straight s, Straight d, double (*blend)(double cb, double cs)) {
    // Adds three areas: source where the backdrop is missing, the blended overlap, and backdrop
    // where the source is missing. Multiply with source red 0.9 at alpha 0.6 over red 0.3 at alpha
    // 0.8 gives 0.108 + 0.1296 + 0.096 = 0.3336, already premultiplied like the pixels it is
    // compared with.
    auto channel = [&](double cs, double cb) {
        return s.a * (1 - d.a) * cs + s.a * d.a * blend(cb, cs) + (1 - s.a) * d.a * cb;
    };
    return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), s.a + d.a * (1 - s.a)};
}

// Ignoring the backdrop colour turns blendOver() into plain source-over: s.a * cs + (1 - s.a) *
// d.a * cb.
double normalB(double, double cs) {
    return cs;
}
double multiplyB(double cb, double cs) {
    return cb * cs;
}
double screenB(double cb, double cs) {
    return cb + cs - cb * cs;
}
double overlayB(double cb, double cs) {
    // Overlay is hard-light with the layers swapped.
    return cb <= 0.5 ? multiplyB(cs, 2 * cb) : screenB(cs, 2 * cb - 1);
}

// Porter-Duff on premultiplied colour: co = cs·Fa + cb·Fb.
Px porterDuff(Straight s, Straight d, double fa, double fb) {
    // The factors weigh premultiplied values, so alpha follows the same sum as the colours.
    // Source-in with alphas 0.6 and 0.8 has fa = 0.8, fb = 0 and ends at alpha 0.48.
    Px ps = premultiplied(s), pd = premultiplied(d);
    return {ps.r * fa + pd.r * fb, ps.g * fa + pd.g * fb, ps.b * fa + pd.b * fb, ps.a * fa + pd.a * fb};
}

} // namespace

TEST(Context, BlendModesFollowTheCompositingFormulas) {
    const Straight sources[] = {{0.9, 0.2, 0.4, 0.6}, {0.1, 0.8, 0.5, 1.0}, {0.5, 0.5, 0.9, 0.3}};
    const Straight dests[] = {{0.3, 0.7, 0.2, 0.8}, {0.8, 0.1, 0.6, 1.0}, {0.6, 0.4, 0.1, 0.5}};
    struct Mode {
        BlendMode mode;
        const char* name;
        // Takes straight colours and returns the premultiplied pixel, so separable blends and
        // Porter-Duff modes fit one table.
        std::function<Px(Straight, Straight)> expected;
    };
    const Mode modes[] = {
        {BlendMode::Normal, "normal", [](Straight s, Straight d) { return blendOver(s, d, normalB); }},
        {BlendMode::Multiply, "multiply", [](Straight s, Straight d) { return blendOver(s, d, multiplyB); }},
        {BlendMode::Screen, "screen", [](Straight s, Straight d) { return blendOver(s, d, screenB); }},
        {BlendMode::Overlay, "overlay", [](Straight s, Straight d) { return blendOver(s, d, overlayB); }},
        {BlendMode::Clear, "clear", [](Straight s, Straight d) { return porterDuff(s, d, 0, 0); }},
        {BlendMode::Copy, "copy", [](Straight s, Straight d) { return porterDuff(s, d, 1, 0); }},
        {BlendMode::SourceIn, "source-in", [](Straight s, Straight d) { return porterDuff(s, d, d.a, 0); }},
        {BlendMode::DestinationIn, "destination-in",
         [](Straight s, Straight d) { return porterDuff(s, d, 0, s.a); }},
        {BlendMode::DestinationOut, "destination-out",
         [](Straight s, Straight d) { return porterDuff(s, d, 0, 1 - s.a); }},
    };
    for (const auto& m : modes) {
        for (const auto& s : sources) {
            for (const auto& d : dests) {
                auto image = render({4, 4}, 1, [&](Context& c) {
                    // The backdrop is laid down before the mode is set: on the empty picture it
                    // lands as its own colour, whereas Multiply or SourceIn would already alter
                    // it.
                    c.setFillColor(Color::rgb(d.r, d.g, d.b, d.a));
                    c.fillRect({0, 0, 4, 4});
                    c.setBlendMode(m.mode);
                    c.setFillColor(Color::rgb(s.r, s.g, s.b, s.a));
                    c.fillRect({0, 0, 4, 4});
                });
                // The tolerance leaves room for 8-bit rounding in two successive fills.
                expectPx(pixelAt(*image, 1, 2), m.expected(s, d), 2.5 / 255, m.name);
            }
        }
    }
}

TEST(Context, BlendModeIsPartOfTheSavedState) {
    auto image = render({2, 1}, 1, [](Context& c) {
        c.setFillColor(Color::rgb(1, 0, 0));
        c.fillRect({0, 0, 2, 1});
        c.save();
        c.setBlendMode(BlendMode::Clear);
        // Clear removes what is there whatever the fill colour, here still the red set above.
        c.fillRect({0, 0, 1, 1});
        c.restore();
        c.setFillColor(Color::rgb(0, 0, 1, 0.5));
        c.fillRect({1, 0, 1, 1}); // normal again: half blue over red
    });
    expectPx(pixelAt(*image, 0, 0), {0, 0, 0, 0}, 1e-9, "cleared");
    // Half-transparent blue over opaque red leaves 0.5 of each at alpha 1; had Clear survived the
    // restore, this pixel would be empty.
    expectPx(pixelAt(*image, 1, 0), {0.5, 0, 0.5, 1}, 1.5 / 255, "over");
}

TEST(Context, StrokeWidthIsInPoints) {
    // A 2-point vertical stroke at x = 5 pt, scale 3: pixels 12 ... 17 are covered.
    auto image = render({10, 10}, 3, [](Context& c) {
        c.setStrokeColor(Color::black());
        c.setLineWidth(2);
        Path p;
        p.moveTo({5, 0});
        p.lineTo({5, 10});
        c.strokePath(p);
    });
    ASSERT_EQ(image->pixelWidth(), 30);
    int covered = 0;
    for (int x = 0; x < 30; ++x) {
        const double a = pixelAt(*image, x, 15).a;
        // The stroke spans 4 to 6 points, which is exactly 12 to 18 in pixels, so no pixel may be
        // partly covered.
        EXPECT_TRUE(a == 0 || a == 1) << x;
        covered += a == 1;
    }
    EXPECT_EQ(covered, 6);
    EXPECT_EQ(pixelAt(*image, 12, 15).a, 1);
    EXPECT_EQ(pixelAt(*image, 17, 15).a, 1);
}

TEST(Context, CapsJoinsAndDashesShapeTheStroke) {
    // The line runs along y = 2 with width 2, so it fills rows 1 and 2 from x = 4 to 16; the
    // checks below read row 1.
    auto line = [](LineCap cap, std::vector<double> dash) {
        return render({20, 4}, 1, [&](Context& c) {
            c.setLineWidth(2);
            c.setLineCap(cap);
            c.setLineDash(0, dash);
            Path p;
            p.moveTo({4, 2});
            p.lineTo({16, 2});
            c.strokePath(p);
        });
    };
    auto butt = line(LineCap::Butt, {});
    auto square = line(LineCap::Square, {});
    EXPECT_EQ(pixelAt(*butt, 3, 1).a, 0);
    // The square cap adds 1 point at the end, so the stroke starts at x = 3: pixel 3 is full and
    // pixel 2 stays empty.
    EXPECT_EQ(pixelAt(*square, 3, 1).a, 1); // extends by half the width
    EXPECT_EQ(pixelAt(*square, 2, 1).a, 0);

    auto dashed = line(LineCap::Butt, {2, 2});
    // With phase 0 the pattern starts at the line's own start, x = 4, not at the picture's edge: 4
    // to 6 on, 6 to 8 off, and so on.
    const int on[] = {4, 5, 8, 9, 12, 13};
    const int off[] = {6, 7, 10, 11, 14, 15};
    for (int x : on)
        EXPECT_EQ(pixelAt(*dashed, x, 1).a, 1) << x;
    for (int x : off)
        EXPECT_EQ(pixelAt(*dashed, x, 1).a, 0) << x;
    // Invalid dash patterns fall back to a solid line.
    auto zeros = line(LineCap::Butt, {0, 0});
    EXPECT_EQ(pixelAt(*zeros, 7, 1).a, 1);

    // A right-angled corner with its tip at (10, 10) and a half width of 3. The miter reaches up
    // to y = 10 - 3 * 1.414 = 5.76, the bevel stops flat at 10 - 3 / 1.414 = 7.88. Pixel (9, 7) is
    // thus filled by the miter but only about 0.12 covered by the bevel.
    auto corner = [](LineJoin join) {
        return render({20, 20}, 1, [&](Context& c) {
            c.setLineWidth(6);
            c.setLineJoin(join);
            Path p;
            p.moveTo({4, 16});
            p.lineTo({10, 10});
            p.lineTo({16, 16});
            c.strokePath(p);
        });
    };
    // The miter tip reaches above the bevel's flat end.
    EXPECT_GT(pixelAt(*corner(LineJoin::Miter), 9, 7).a, 0.9);
    EXPECT_LT(pixelAt(*corner(LineJoin::Bevel), 9, 7).a, 0.2);
}

TEST(Context, GradientsReachTheirEndColours) {
    Gradient gradient({Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)});
    auto padded = render({100, 2}, 1, [&](Context& c) {
        // The two flags extend the end colours before the start and after the end; without them,
        // as in the next picture, those areas stay empty.
        c.drawLinearGradient(gradient, {20, 0}, {80, 0}, {true, true});
    });
    expectPx(pixelAt(*padded, 0, 0), {1, 0, 0, 1}, 1e-9, "before start");
    expectPx(pixelAt(*padded, 20, 0), {1, 0, 0, 1}, 2.0 / 255, "start");
    expectPx(pixelAt(*padded, 79, 0), {0, 0, 1, 1}, 2.0 / 255, "end");
    expectPx(pixelAt(*padded, 99, 0), {0, 0, 1, 1}, 1e-9, "after end");
    // The centre of pixel 50 lies (50.5 - 20) / 60 = 0.508 of the way, slightly past the middle,
    // which the tolerance takes in.
    expectPx(pixelAt(*padded, 50, 0), {0.5, 0, 0.5, 1}, 3.0 / 255, "middle");

    auto bounded = render({100, 2}, 1, [&](Context& c) { c.drawLinearGradient(gradient, {20, 0}, {80, 0}); });
    EXPECT_EQ(pixelAt(*bounded, 10, 0).a, 0);
    EXPECT_EQ(pixelAt(*bounded, 90, 0).a, 0);
    EXPECT_EQ(pixelAt(*bounded, 50, 0).a, 1);

    // Extending one side must not paint the other, so the flags are checked apart.
    auto afterOnly = render({100, 2}, 1, [&](Context& c) {
        c.drawLinearGradient(gradient, {20, 0}, {80, 0}, {false, true});
    });
    EXPECT_EQ(pixelAt(*afterOnly, 10, 0).a, 0);
    expectPx(pixelAt(*afterOnly, 95, 0), {0, 0, 1, 1}, 1e-9, "after end only");

    Gradient radial({Color::white(), Color::black()}, {0, 1});
    auto disc = render({41, 41}, 1, [&](Context& c) {
        // The shared centre is the middle of pixel (20, 20). The corner pixel lies about 28.3
        // away, beyond the radius of 20, so it is black only through the extension after the end.
        c.drawRadialGradient(radial, {20.5, 20.5}, 0, {20.5, 20.5}, 20, {false, true});
    });
    expectPx(pixelAt(*disc, 20, 20), {1, 1, 1, 1}, 2.0 / 255, "centre");
    expectPx(pixelAt(*disc, 0, 0), {0, 0, 0, 1}, 1e-9, "outside the end circle");
}

TEST(Context, StateStackRestoresColoursAndTransform) {
    auto image = render({4, 4}, 2, [](Context& c) {
        EXPECT_EQ(c.size(), (Size{4, 4}));
        c.setFillColor(Color::rgb(0, 1, 0));
        c.save();
        c.translate(2, 0);
        c.scale(2, 2);
        // Translating first leaves the 2-point shift unscaled; scaling first would make it 4. The
        // matrix speaks of points: the render scale of 2 does not show in it.
        EXPECT_EQ(c.ctm(), (AffineTransform{2, 0, 0, 2, 2, 0}));
        c.setFillColor(Color::rgb(1, 0, 0));
        c.fillRect({0, 0, 1, 1}); // points (2,0)-(4,2)
        c.restore();
        // The surplus restore must leave the green fill and the identity transform untouched, as
        // the next two lines rely on them.
        c.restore(); // nothing left to restore: ignored
        EXPECT_TRUE(c.ctm().isIdentity());
        c.fillRect({0, 2, 1, 1}); // green again
    });
    // Points (2, 0)-(4, 2) are pixels (4, 0)-(8, 4) at scale 2, so (6, 1) lies well inside.
    expectPx(pixelAt(*image, 6, 1), {1, 0, 0, 1}, 0, "inside the moved rectangle");
    expectPx(pixelAt(*image, 1, 5), {0, 1, 0, 1}, 0, "after restore");
    EXPECT_EQ(pixelAt(*image, 1, 1).a, 0);
}

TEST(Context, ClipLimitsDrawing) {
    auto image = render({10, 10}, 1, [](Context& c) {
        c.clip(Rect{2, 2, 4, 4});
        EXPECT_EQ(c.clipBoundingBox(), (Rect{2, 2, 4, 4}));
        Path hole = Path::rect({0, 0, 10, 10});
        hole.addRect({3, 3, 2, 2});
        // The second clip narrows the first instead of replacing it. Points in the inner rectangle
        // are enclosed twice, which even-odd counts as outside, so what remains is the square from
        // 2 to 6 without the square from 3 to 5.
        c.clip(hole, FillRule::EvenOdd);
        c.setFillColor(Color::black());
        c.fillAll();
    });
    EXPECT_EQ(pixelAt(*image, 2, 2).a, 1);
    EXPECT_EQ(pixelAt(*image, 5, 5).a, 1);
    EXPECT_EQ(pixelAt(*image, 3, 3).a, 0); // inside the even-odd hole
    EXPECT_EQ(pixelAt(*image, 1, 1).a, 0);
    EXPECT_EQ(pixelAt(*image, 6, 6).a, 0);
}

TEST(Context, AlphaAndTransparencyLayers) {
    auto image = render({3, 1}, 1, [](Context& c) {
        c.setAlpha(0.5);
        c.setFillColor(Color::rgb(1, 0, 0));
        c.fillRect({0, 0, 2, 1});
        c.fillRect({1, 0, 2, 1}); // overlap adds up without a layer
    });
    EXPECT_NEAR(pixelAt(*image, 0, 0).a, 0.5, 1.0 / 255);
    // The second half-transparent fill covers half of what the first left open: 0.5 + 0.5 * 0.5 =
    // 0.75.
    EXPECT_NEAR(pixelAt(*image, 1, 0).a, 0.75, 1.5 / 255);

    auto layered = render({3, 1}, 1, [](Context& c) {
        c.setAlpha(0.5);
        // The alpha set before the layer applies once, to the finished group; inside it the fills
        // are opaque. Applied to both, the left pixel would end at 0.25 instead of 0.5.
        c.beginTransparencyLayer();
        c.setFillColor(Color::rgb(1, 0, 0));
        c.fillRect({0, 0, 2, 1});
        c.save(); // left open on purpose: the end closes it
        c.setFillColor(Color::rgb(0, 0, 1));
        c.fillRect({1, 0, 2, 1});
        c.endTransparencyLayer();
    });
    expectPx(pixelAt(*layered, 0, 0), {0.5, 0, 0, 0.5}, 1.0 / 255, "layer left");
    // Opaque blue hides the red within the layer before the group is faded, so no red shows
    // through.
    expectPx(pixelAt(*layered, 1, 0), {0, 0, 0.5, 0.5}, 1.0 / 255, "layer overlap");
}

TEST(Context, ShadowIsTheBlurredShapeMovedByTheOffset) {
    auto sharp = render({20, 20}, 2, [](Context& c) {
        c.setShadow({5, 5}, 0, Color::rgb(0, 0, 1));
        c.setFillColor(Color::rgb(1, 0, 0));
        c.fillRect({2, 2, 6, 6});
    });
    expectPx(pixelAt(*sharp, 8, 8), {1, 0, 0, 1}, 0, "shape");
    // The shape spans pixels 4 to 16 and its shadow, moved 5 points or 10 pixels, spans 14 to 26.
    // Pixel 24 sees the shadow alone and pixel 30 neither.
    expectPx(pixelAt(*sharp, 24, 24), {0, 0, 1, 1}, 0, "shadow only (points 12, 12)");
    EXPECT_EQ(pixelAt(*sharp, 30, 30).a, 0);

    auto soft = render({40, 40}, 1, [](Context& c) {
        c.setShadow({0, 0}, 8, Color::black());
        c.setFillColor(Color::white());
        c.fillRect({15, 15, 10, 10});
    });
    const double inside = pixelAt(*soft, 20, 20).a;
    // Pixel 13 is centred 1.5 points outside the shape's edge at 15, where the blur has to give
    // partial alpha.
    const double edge = pixelAt(*soft, 13, 20).a;
    const double far = pixelAt(*soft, 2, 20).a;
    EXPECT_EQ(inside, 1);
    EXPECT_GT(edge, 0.1);
    EXPECT_LT(edge, 0.9);
    EXPECT_LT(far, edge);
    EXPECT_EQ(pixelAt(*soft, 20, 20).r, 1); // the shape covers its own shadow
}

TEST(ImageRenderer, ShadowAloneIsThePixelsOfTheShadowAContextThrows) {
    // A context throws the shadow clear of the drawing into a second area beside it; that area,
    // byte for byte, is what shadow() makes without drawing the caster.
    struct Case {
        const char* what;
        Size size;
        double scale;
        double blur;
        Color color;
        std::function<void(Context&)> draw;
    };
    const auto outline = [](Context& c) {
        c.setStrokeColor(Color::rgb(0.2, 0.4, 1));
        c.setLineWidth(2);
        c.strokePath(Path::roundedRect({7, 7, 41.3, 29.7}, 4));
    };
    const auto translucent = [](Context& c) {
        c.setFillColor(Color::rgb(1, 0, 0, 0.6));
        c.fillPath(Path::ellipse({5, 6, 30, 20}));
        c.rotate(0.3);
        c.fillRect({20, 0, 8, 8});
    };
    // Drawing that makes a shadow of its own while a shadow is made of it.
    const auto nested = [](Context& c) {
        c.setFillColor(Color::rgb(0.1, 0.8, 0.3, 0.9));
        c.fillRect({4, 20, 12, 9});
        // The inner shadow is made while the outer drawing is running, so state shared between the
        // two would show up as differing bytes.
        auto inner = ImageRenderer({24, 18}, 2).shadow(3, Color::rgb(0.5, 0, 0.5, 0.7), [](Context& d) {
            d.setFillColor(Color::black());
            d.fillPath(Path::ellipse({6, 4, 12, 10}));
        });
        c.drawImage(*inner, Rect{14, 4, 24, 18});
    };
    const Case cases[] = {
        {"outline at scale 3", {55.4, 43.7}, 3, 2, Color::black().withAlphaComponent(0.1), outline},
        {"drawing that makes a shadow itself", {44, 36}, 2, 3, Color::rgb(0.9, 0.6, 0.1, 0.8), nested},
        {"outline, wide blur", {55.4, 43.7}, 2, 6, Color::rgb(0, 0.5, 0, 0.8), outline},
        {"translucent shapes, small blur", {40, 32}, 2, 1, Color::rgb(0, 0, 1), translucent},
        {"translucent shapes, no blur", {40, 32}, 1, 0, Color::rgb(0.3, 0.3, 0.3, 0.5), translucent},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const ImageRenderer renderer(test.size, test.scale);
        const int w = renderer.pixelWidth();
        // Uses the rounded-up pixel width, not the requested one: 55.4 points at scale 3 make 167
        // pixels, or 55.67 points. The shadow is then moved by whole pixels and can be compared
        // byte for byte.
        const double width = w / test.scale;
        auto thrown = ImageRenderer({2 * width, test.size.height}, test.scale).image([&](Context& c) {
            c.setShadow({width, 0}, test.blur, test.color);
            // The layer makes the drawing cast one shadow as a whole; without it each fill or
            // stroke would throw its own. The drawing must stay within the left half, or its
            // pixels would mix with the shadow on the right.
            c.beginTransparencyLayer();
            test.draw(c);
            c.endTransparencyLayer();
        });
        auto alone = renderer.shadow(test.blur, test.color, test.draw);
        ASSERT_TRUE(thrown && alone);
        ASSERT_EQ(alone->pixelWidth(), w);
        ASSERT_EQ(alone->pixelHeight(), renderer.pixelHeight());
        EXPECT_EQ(alone->scale(), test.scale);
        int differing = 0;
        int shaded = 0;
        for (int y = 0; y < alone->pixelHeight(); ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* a = alone->row(y) + x * 4;
                const std::uint8_t* t = thrown->row(y) + (w + x) * 4;
                differing += !std::equal(a, a + 4, t);
                shaded += a[3] > 0;
            }
        EXPECT_EQ(differing, 0);
        // Two blank pictures would also agree, so a minimum of shaded pixels is required.
        EXPECT_GT(shaded, 50);
    }
}

TEST(Context, ShadowShowsWhereverTheClipAndLayerLie) {
    // Clipping (with or without a transparency layer) draws into a group the size of the clip; a clip away
    // from the target's origin must not move or lose the shadow.
    const struct {
        Point at;
        bool clip, layer;
    } cases[] = {{{0, 0}, true, false},  {{20, 12}, false, false}, {{20, 12}, true, false},
                 {{20, 12}, true, true}, {{20, 12}, false, true},  {{33, 5}, true, true}};
    for (const auto& c : cases) {
        const std::string what = "at " + std::to_string(int(c.at.x)) + "," + std::to_string(int(c.at.y)) +
                                 (c.clip ? " clipped" : "") + (c.layer ? " in a layer" : "");
        auto image = render({80, 60}, 2, [&](Context& ctx) {
            ctx.translate(c.at.x, c.at.y);
            if (c.clip)
                ctx.clip(Rect{0, 0, 30, 30});
            if (c.layer)
                ctx.beginTransparencyLayer();
            // Set after the clip and the layer begin, so the shadow is cast inside the group whose
            // position is being tested.
            ctx.setShadow({8, 8}, 0, Color::rgb(0, 0, 1));
            ctx.setFillColor(Color::rgb(1, 0, 0));
            ctx.fillRect({2, 2, 10, 10});
            if (c.layer)
                ctx.endTransparencyLayer();
        });
        // Positions are relative to the translated origin; the factor 2 is the render scale. With
        // the origin at (20, 12), (16, 16) becomes pixel (72, 56).
        const auto px = [&](double x, double y) {
            return pixelAt(*image, int(2 * (c.at.x + x)), int(2 * (c.at.y + y)));
        };
        expectPx(px(6, 6), {1, 0, 0, 1}, 0, what + ": shape");
        expectPx(px(16, 16), {0, 0, 1, 1}, 0, what + ": shadow beyond the shape");
        // The shape ends at 12 and its shadow at 20, so 21 lies just past both yet inside the
        // 30-point clip: the clip cannot be what keeps it empty.
        EXPECT_EQ(px(21, 21).a, 0) << what;
    }
}

TEST(Context, ImagesAreDrawnUprightForTheirOrientation) {
    // Stored 2 × 1: red, blue.
    std::vector<std::uint8_t> px{255, 0, 0, 255, 0, 0, 255, 255};
    auto stored = Image::fromPixels(Image::Format::RGBA8, 2, 1, px);
    // Right turns the stored row a quarter clockwise: its left end becomes the top, so 2 × 1 is
    // drawn as 1 × 2 with red above blue.
    auto right = stored->withScale(1, Image::Orientation::Right);
    auto image = render({1, 2}, 1, [&](Context& c) {
        c.setInterpolationQuality(InterpolationQuality::None);
        c.drawImage(*right, Point{0, 0});
    });
    expectPx(pixelAt(*image, 0, 0), {1, 0, 0, 1}, 0, "top");
    expectPx(pixelAt(*image, 0, 1), {0, 0, 1, 1}, 0, "bottom");

    auto mirrored = render({2, 1}, 1, [&](Context& c) {
        c.setInterpolationQuality(InterpolationQuality::None);
        c.drawImage(*stored->withScale(1, Image::Orientation::UpMirrored), Rect{0, 0, 2, 1});
    });
    expectPx(pixelAt(*mirrored, 0, 0), {0, 0, 1, 1}, 0, "mirrored left");

    auto stretched = render({8, 2}, 1, [&](Context& c) {
        // Without interpolation each stored pixel covers four columns with a hard edge between 3
        // and 4; smoothing would mix red and blue there.
        c.setInterpolationQuality(InterpolationQuality::None);
        c.drawImage(*stored, Rect{0, 0, 8, 2});
    });
    expectPx(pixelAt(*stretched, 3, 1), {1, 0, 0, 1}, 0, "stretched left half");
    expectPx(pixelAt(*stretched, 4, 1), {0, 0, 1, 1}, 0, "stretched right half");
}

TEST(Context, BottomLeftOriginDrawsBitmapsUpright) {
    // Stored 1 × 2: red on top of blue.
    std::vector<std::uint8_t> px{255, 0, 0, 255, 0, 0, 255, 255};
    auto stored = Image::fromPixels(Image::Format::RGBA8, 1, 2, px);
    std::vector<std::uint8_t> memory(1 * 2 * 4, 0);
    {
        // The context draws straight into memory, which must outlive it: 4 bytes per row, scale 1,
        // and the last argument puts the origin at the bottom left.
        Context c(memory.data(), 1, 2, 4, 1, true);
        c.setInterpolationQuality(InterpolationQuality::None);
        c.drawImageBottomUp(*stored, {0, 0, 1, 2});
        // y up: (0, 0)-(1, 1) is the bottom pixel row.
        c.setBlendMode(BlendMode::Copy);
        c.setFillColor(Color::rgb(0, 1, 0, 1));
        // With y up, 1.5 to 2 is the upper half of the top row. Half coverage leaves green near
        // 0.5, hence the bound of 0.4 instead of an exact value.
        c.fillRect({0, 1.5, 1, 0.5});
    }
    auto image = Image::fromPixels(Image::Format::BGRA8Premultiplied, 1, 2, memory);
    EXPECT_GT(pixelAt(*image, 0, 0).g, 0.4); // the fill landed in the top memory row
    expectPx(pixelAt(*image, 0, 1), {0, 0, 1, 1}, 0, "bottom row stays blue");
}

TEST(Context, PatternAndDynamicColours) {
    std::vector<std::uint8_t> tilePx{255, 255, 255, 255, 0, 0, 0, 0};
    auto tile = Image::fromPixels(Image::Format::RGBA8, 2, 1, tilePx);
    auto image = render({6, 1}, 1, [&](Context& c) {
        c.setInterpolationQuality(InterpolationQuality::None);
        // The tile is one opaque and one clear pixel and repeats every 2 points from the origin,
        // so even columns are filled and odd ones stay empty.
        c.setFillColor(Color::pattern(tile));
        c.fillRect({0, 0, 6, 1});
    });
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(pixelAt(*image, x, 0).a, x % 2 == 0 ? 1 : 0) << x;

    Color dynamic = Color::dynamic(Color::white(), Color::rgb(0, 0, 1));
    auto dark = render({1, 1}, 1, [&](Context& c) {
        c.setUserInterfaceStyle(UserInterfaceStyle::Dark);
        c.setFillColor(dynamic);
        c.fillAll();
    });
    expectPx(pixelAt(*dark, 0, 0), {0, 0, 1, 1}, 0, "dark variant");
}

TEST(Context, ClearRectIgnoresAlphaAndBlendMode) {
    auto image = render({2, 1}, 1, [](Context& c) {
        c.setFillColor(Color::black());
        c.fillAll();
        c.setAlpha(0.2);
        c.setBlendMode(BlendMode::Multiply);
        // Obeying the alpha of 0.2 would leave part of the black behind; the cleared pixel must
        // drop to exactly 0.
        c.clearRect({0, 0, 1, 1});
    });
    EXPECT_EQ(pixelAt(*image, 0, 0).a, 0);
    EXPECT_EQ(pixelAt(*image, 1, 0).a, 1);
}

TEST(ImageRenderer, SizesScaleAndOpacity) {
    ImageRenderer renderer({10.5, 3}, 2, true);
    EXPECT_EQ(renderer.pixelWidth(), 21);
    EXPECT_EQ(renderer.pixelHeight(), 6);
    // Even a clear cannot make an opaque picture transparent: the pixel ends as black with alpha
    // 1.
    auto opaque = renderer.image([](Context& c) { c.clearRect({0, 0, 1, 1}); });
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->hasAlpha());
    EXPECT_EQ(opaque->scale(), 2);
    EXPECT_EQ(opaque->size(), (Size{10.5, 3}));
    expectPx(pixelAt(*opaque, 0, 0), {0, 0, 0, 1}, 0, "opaque starts black");

    // Fractional sizes round up, so the last partial point still gets a pixel.
    EXPECT_EQ(ImageRenderer({10.1, 1}, 1).pixelWidth(), 11);
    // An empty drawing function is allowed and gives an untouched, fully clear picture.
    auto clear = ImageRenderer({2, 2}, 1).image(nullptr);
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->hasAlpha());
    EXPECT_EQ(pixelAt(*clear, 1, 1).a, 0);
    // A zero width gives no image at all, not an empty one.
    EXPECT_FALSE(ImageRenderer({0, 5}, 1).image([](Context&) {}));
}
