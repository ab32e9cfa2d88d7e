// Transparency layers drawn through pooled offscreen groups: the same pixels as drawing without a
// group, and buffers reused from one frame to the next.
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/Path.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using gfx::Context;

constexpr int kWidth = 160, kHeight = 120;
constexpr double kScale = 2;

std::vector<std::uint8_t> draw(const std::function<void(Context&)>& body, int width = kWidth,
                               int height = kHeight) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0);
    {
        Context context(pixels.data(), width, height, width * 4, kScale);
        body(context);
    }
    return pixels;
}

// Opaque and antialiased shapes under state set before the layer begins: clip, transform, line
// style, dash, fill rule. Drawn onto transparent pixels, a layer composited with alpha 1 gives the
// very bytes drawing without it gives.
void shapes(Context& c) {
    c.setFillColor(gfx::Color::rgb(0.9, 0.2, 0.1, 1));
    c.fillEllipse({4, 6, 30, 20});
    c.setStrokeColor(gfx::Color::rgb(0.1, 0.3, 0.8, 1));
    c.strokePath(gfx::Path::ellipse({20, 10, 40, 36}));
    gfx::Path star;
    star.moveTo({50, 5});
    star.lineTo({60, 45});
    star.lineTo({40, 15});
    star.lineTo({65, 15});
    star.lineTo({42, 45});
    star.closeSubpath();
    c.fillPath(star, gfx::FillRule::EvenOdd);
}

void withState(Context& c, int variant) {
    switch (variant) {
    case 0: // nothing set
        break;
    case 1: // a whole-pixel clip and a moved, scaled user space
        c.clip(gfx::Rect{5, 4, 60, 40});
        c.translate(3, 2);
        c.scale(1.1, 0.9);
        break;
    case 2: // line style and dash
        c.setLineWidth(3.5);
        c.setLineCap(gfx::LineCap::Round);
        c.setLineJoin(gfx::LineJoin::Bevel);
        {
            const std::array<double, 2> dash{4, 3};
            c.setLineDash(1.5, dash);
        }
        break;
    case 3: // a clip off the pixel grid and a turned user space
        c.clip(gfx::Rect{5.3, 4.7, 50.2, 33.9});
        c.rotate(0.2);
        break;
    case 4: // a clip by a path
        c.clip(gfx::Path::ellipse({0, 0, 70, 50}));
        break;
    default:
        break;
    }
}

// Pixels to compare: with a soft clip edge (variants 3 and 4), a layer's content is cut by the edge
// once when drawn and once when composited, so only pixels away from the edge match.
std::vector<std::uint8_t> comparable(std::vector<std::uint8_t> pixels, int variant) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double ex = (x + 0.5 - 70) / 70, ey = (y + 0.5 - 50) / 50;
            const bool inside = variant == 3   ? x >= 13 && x <= 108 && y >= 12 && y <= 75
                                : variant == 4 ? ex * ex + ey * ey < 0.9
                                               : true;
            if (!inside)
                std::fill_n(pixels.begin() + (std::ptrdiff_t(y) * kWidth + x) * 4, 4, 0);
        }
    return pixels;
}

} // namespace

TEST(TransparencyLayers, ALayerWithFullAlphaGivesTheBytesOfDrawingWithoutIt) {
    for (int variant = 0; variant <= 4; ++variant) {
        const auto direct = draw([&](Context& c) {
            withState(c, variant);
            shapes(c);
        });
        const auto layered = draw([&](Context& c) {
            withState(c, variant);
            c.beginTransparencyLayer();
            shapes(c);
            c.endTransparencyLayer();
        });
        const auto nested = draw([&](Context& c) {
            withState(c, variant);
            c.beginTransparencyLayer();
            c.save();
            c.beginTransparencyLayer();
            shapes(c);
            c.endTransparencyLayer();
            c.restore();
            c.endTransparencyLayer();
        });
        EXPECT_EQ(comparable(layered, variant), comparable(direct, variant)) << "variant " << variant;
        EXPECT_EQ(comparable(nested, variant), comparable(direct, variant)) << "variant " << variant;
    }
}

TEST(TransparencyLayers, StateSetInsideALayerEndsWithIt) {
    // A clip, dash and transform set inside the layer are gone after it: the rectangle drawn after
    // the layer is whole and solid.
    const auto reference = draw([](Context& c) {
        c.setFillColor(gfx::Color::black());
        c.fillRect({10, 10, 40, 30});
    });
    const auto after = draw([](Context& c) {
        c.clip(gfx::Rect{0, 0, 80, 60});
        c.beginTransparencyLayer();
        c.clip(gfx::Rect{0, 0, 5, 5});
        c.translate(30, 30);
        c.save();
        c.scale(3, 3);
        c.endTransparencyLayer();
        c.setFillColor(gfx::Color::black());
        c.fillRect({10, 10, 40, 30});
    });
    EXPECT_EQ(after, reference);
}

TEST(TransparencyLayers, HalfAlphaHalvesTheLayer) {
    const auto layered = draw([](Context& c) {
        c.clip(gfx::Rect{0, 0, 80, 60});
        c.setAlpha(0.5);
        c.beginTransparencyLayer();
        c.setFillColor(gfx::Color::rgb(1, 0, 0, 1));
        c.fillRect({10, 10, 30, 20});
        c.fillRect({20, 15, 30, 20}); // overlaps: still one opacity for the whole layer
        c.endTransparencyLayer();
    });
    auto at = [&](int x, int y) { return layered[(std::size_t(y) * kWidth + x) * 4 + 3]; };
    EXPECT_NEAR(at(30, 26), 128, 1); // the first rectangle only
    EXPECT_NEAR(at(50, 40), 128, 1); // both
    EXPECT_NEAR(at(90, 60), 128, 1); // the second only
    EXPECT_EQ(at(5, 5), 0);
}

TEST(TransparencyLayers, FramesLikeTheLastMakeNoNewGroupBuffers) {
    // Under whole-pixel rectangles, under a path (a rounded box, as text backgrounds are) and under
    // a path set inside the outer layer; with a shadow cast from inside the layers too. Each clip
    // is larger than the one before and than the other tests' canvas, so its first frame needs a
    // larger buffer from the pool.
    constexpr int width = 4 * kWidth, height = 4 * kHeight;
    for (int clip = 0; clip < 3; ++clip) {
        const gfx::Rect area{0.5, 0.25, (2 + clip) * width / kScale / 4, (2 + clip) * height / kScale / 4};
        auto frame = [clip, area] {
            return draw(
                [clip, area](Context& c) {
                    if (clip == 0)
                        c.clip(gfx::Rect{0, 0, area.width(), area.height()});
                    else
                        c.clip(gfx::Path::roundedRect(area, 6));
                    c.setAlpha(0.7);
                    c.beginTransparencyLayer();
                    if (clip == 2)
                        c.clip(gfx::Path::ellipse({2, 3, 70, 50}));
                    c.beginTransparencyLayer();
                    shapes(c);
                    c.setShadow({3, 2}, 4, gfx::Color::rgb(0, 0, 0, 0.5));
                    c.fillRect({10, 30, 20, 10});
                    c.endTransparencyLayer();
                    c.endTransparencyLayer();
                },
                width, height);
        };
        const auto before = Context::groupBuffersMade();
        const auto first = frame();
        const auto made = Context::groupBuffersMade();
        EXPECT_GT(made, before) << "clip " << clip; // the groups came from the pool
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(frame(), first) << "clip " << clip << ", frame " << i;
        EXPECT_EQ(Context::groupBuffersMade(), made) << "clip " << clip;
    }
}
