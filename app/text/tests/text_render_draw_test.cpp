#include <text/Render/TextRenderData.h>

#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/BlendMode.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/LineStyle.h>
#include <gfx/Path.h>
#include <gfx/TextDrawingMode.h>
#include <gfx/TextLayout.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <variant>

namespace text {

namespace {

struct Pixel {
    int r, g, b, a;
};

struct Box {
    int minX{1 << 30}, minY{1 << 30}, maxX{-1}, maxY{-1};
    bool empty() const { return maxX < 0; }
    double centreX() const { return (minX + maxX) / 2.0; }
    double centreY() const { return (minY + maxY) / 2.0; }
};

// One text drawn into a top-left bitmap of `size` points at `scale` pixels per point, the whole
// bitmap being the drawing rectangle.
class Drawing {
public:
    Drawing(const TextModel& model, gfx::Size size, double scale = 1, double angle = 0, bool flipped = false)
        : m_data(model, 1), m_bitmap(int(size.width * scale), int(size.height * scale),
                                     gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast) {
        const gfx::TextLayout layout(gfx::AttributedString(m_data.title, m_data.attributes));
        auto& context = m_bitmap.context();
        context.scale(scale, scale);
        m_data.draw(context, flipped, {0, 0, size.width, size.height}, scale, angle, 1, layout);
        m_bitmap.flush();
    }

    Pixel at(int x, int y) {
        const auto* p = m_bitmap.data().data() + std::size_t(y) * m_bitmap.bytesPerRow() + std::size_t(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    Box box(const std::function<bool(Pixel)>& ink) {
        Box b;
        for (int y = 0; y < m_bitmap.height(); ++y) {
            for (int x = 0; x < m_bitmap.width(); ++x) {
                if (!ink(at(x, y)))
                    continue;
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y);
                b.maxY = std::max(b.maxY, y);
            }
        }
        return b;
    }
    Box inkBox() {
        return box([](Pixel p) { return p.a > 128; });
    }
    const TextRenderData& data() const { return m_data; }

private:
    TextRenderData m_data;
    gfx::BitmapContext m_bitmap;
};

TextModel textModel(std::string title = "HH") {
    TextModel model;
    model.title = std::move(title);
    model.fontName = "Inter-Regular";
    model.fontSize = 40;
    model.align.alignment = 0;
    model.text.color.hexs = {"#FF0000"};
    return model;
}

bool isRed(Pixel p) {
    return p.a > 200 && p.r > 200 && p.b < 60;
}
bool isBlue(Pixel p) {
    return p.a > 200 && p.b > 200 && p.r < 60;
}

} // namespace

TEST(TextRenderDraw, BackgroundIsAHalfTransparentRoundedRectangle) {
    auto model = textModel("");
    model.background.color = TextColorModel{1, {"#FF0000"}};
    model.background.alpha = 0.5;
    for (double scale : {1.0, 2.0}) {
        Drawing drawing(model, {100, 60}, scale);
        const auto centre = drawing.at(int(50 * scale), int(30 * scale));
        EXPECT_NEAR(centre.r, 128, 2);
        EXPECT_EQ(centre.g, 0);
        EXPECT_NEAR(centre.a, 128, 2);
        // Corner radius 4 points at layer scale 1, 2 points (4 pixels) at layer scale 2.
        EXPECT_EQ(drawing.at(0, 0).a, 0) << scale;
        EXPECT_NEAR(drawing.at(int(4 * scale), int(4 * scale)).a, 128, 2) << scale;
        EXPECT_NEAR(drawing.at(int(50 * scale), 0).a, 128, 2) << scale;
    }
    model.background.alpha = 0;
    Drawing none(model, {100, 60});
    EXPECT_EQ(none.at(50, 30).a, 0);
}

TEST(TextRenderDraw, ShadowIsTurnedByTheAngleAndTheFlip) {
    auto model = textModel();
    model.shadow.color = TextColorModel{1, {"#0000FF"}};
    model.shadow.alpha = 1;
    model.shadow.offsetX = 0.5; // 10 points at 40
    const struct {
        double angle;
        bool flipped;
        double dx, dy;
    } cases[] = {
        {0, false, 10, 0}, {std::numbers::pi / 2, false, 0, 10}, {std::numbers::pi / 2, true, 0, -10}};
    for (const auto& c : cases) {
        for (double scale : {1.0, 2.0}) {
            Drawing drawing(model, {140, 80}, scale, c.angle, c.flipped);
            const auto glyphs = drawing.box(isRed);
            const auto shadow = drawing.box(isBlue);
            ASSERT_FALSE(glyphs.empty());
            ASSERT_FALSE(shadow.empty());
            // The shadow lies s × offset from the glyphs (its visible part is trimmed where the glyphs cover
            // it).
            if (c.dx > 0) {
                EXPECT_NEAR(shadow.maxX - glyphs.maxX, c.dx * scale, 2 * scale);
            }
            if (c.dy > 0) {
                EXPECT_NEAR(shadow.maxY - glyphs.maxY, c.dy * scale, 2 * scale);
            }
            if (c.dy < 0) {
                EXPECT_NEAR(shadow.minY - glyphs.minY, c.dy * scale, 2 * scale);
            }
        }
    }
}

TEST(TextRenderDraw, NoShadowWithoutColourOrAlphaAndNothingWithoutFillAlpha) {
    auto model = textModel();
    model.shadow.color = TextColorModel{1, {"#0000FF"}};
    model.shadow.offsetX = 0.5;
    model.shadow.alpha = 0;
    EXPECT_TRUE(Drawing(model, {140, 80}).box(isBlue).empty());
    model.shadow.alpha = 1;
    model.shadow.color.reset();
    EXPECT_TRUE(Drawing(model, {140, 80}).box(isBlue).empty());
    // Without fill the shadow takes its colour at alpha 0: nothing shows.
    model.shadow.color = TextColorModel{1, {"#0000FF"}};
    model.text.alpha = 0;
    EXPECT_TRUE(Drawing(model, {140, 80}).box([](Pixel p) { return p.a > 0; }).empty());
}

TEST(TextRenderDraw, OutlineGrowsTheInkByHalfItsWidth) {
    auto model = textModel();
    const auto plain = Drawing(model, {160, 90}).inkBox();
    model.outline.color = TextColorModel{1, {"#0000FF"}};
    model.outline.width = 0.4; // 8 points at 40
    Drawing outlined(model, {160, 90});
    const auto grown = outlined.inkBox();
    EXPECT_NEAR(plain.minX - grown.minX, 4, 1.5);
    EXPECT_NEAR(grown.maxX - plain.maxX, 4, 1.5);
    EXPECT_NEAR(plain.minY - grown.minY, 4, 1.5);
    EXPECT_NEAR(grown.maxY - plain.maxY, 4, 1.5);
    // Outside the glyphs the outline shows in its own colour.
    EXPECT_TRUE(isBlue(outlined.at(grown.minX + 1, int(grown.centreY()))));

    // No width: no outline, bold or not.
    model.outline.width = 0;
    model.align.style = TextAlignStyleOptions::bold();
    EXPECT_TRUE(Drawing(model, {160, 90}).box(isBlue).empty());
}

TEST(TextRenderDraw, FixedLineHeightMovesTheInk) {
    auto model = textModel();
    const auto free = Drawing(model, {140, 90}).inkBox();
    model.align.lineHeight = 20;
    Drawing fixed(model, {140, 90});
    const double expected = (fixed.data().font.lineHeight() - 20) / 2;
    // The layout puts a fixed-height line's baseline itself; the glyph offset moves it by the rest.
    const gfx::TextLayout freeLayout(
        gfx::AttributedString("HH", Drawing(textModel(), {1, 1}).data().attributes));
    const gfx::TextLayout fixedLayout(gfx::AttributedString("HH", fixed.data().attributes));
    const double baselineShift = fixedLayout.firstBaseline() - freeLayout.firstBaseline();
    EXPECT_NEAR(fixed.inkBox().minY - free.minY, expected + baselineShift, 1.5);
}

TEST(TextRenderDraw, UnderlineIsDrawnInTheFillColour) {
    auto model = textModel("ab");
    const auto plain = Drawing(model, {140, 90}).box(isRed);
    model.align.style = TextAlignStyleOptions::underline();
    Drawing underlined(model, {140, 90});
    const auto bar = underlined.box(isRed);
    // The bar lies below the baseline, in the text colour, nothing in another colour.
    EXPECT_GT(bar.maxY, plain.maxY);
    EXPECT_TRUE(
        underlined.box([](Pixel p) { return p.a > 100 && !isRed(p) && p.a > 200 && p.r < 150; }).empty());
}

namespace {

// The passes as they were first drawn: each in a transparency layer of its own (the background and the
// fill at their alpha), under the rounded clip. Only the public render data is read.
void drawInLayers(const TextRenderData& d, gfx::Context& context, const gfx::Rect& rect, double layerScale,
                  const gfx::TextLayout& layout) {
    context.clip(gfx::Path::roundedRect(rect, 4 / layerScale));
    const auto glyphs = [&](const gfx::Color& color) {
        context.translate(d.padding, d.padding);
        layout.draw(context, {0, TextRenderData::glyphOffsetY(d.attributes)}, color);
    };
    context.save();
    context.setAlpha(d.bgAlpha);
    context.beginTransparencyLayer();
    context.setFillColor(std::get<gfx::Color>(*d.bgColor));
    context.fillRect(rect);
    context.endTransparencyLayer();
    context.restore();

    context.save();
    context.setAlpha(d.shadowAlpha);
    context.beginTransparencyLayer();
    context.save();
    context.setShadow({d.shadowOffset.width * layerScale, d.shadowOffset.height * layerScale},
                      d.shadowBlur * layerScale, gfx::Color::black());
    glyphs(d.textColor);
    context.restore();
    context.save();
    context.setBlendMode(gfx::BlendMode::SourceIn);
    context.setFillColor(d.shadowColor->withAlphaComponent(d.shadowColor->alpha() * d.textAlpha));
    context.fillRect(rect);
    context.restore();
    context.endTransparencyLayer();
    context.restore();

    context.save();
    context.beginTransparencyLayer();
    context.setLineJoin(gfx::LineJoin::Round);
    context.setLineWidth(d.borderWidth);
    context.setTextDrawingMode(gfx::TextDrawingMode::Stroke);
    glyphs(*d.borderColor);
    context.endTransparencyLayer();
    context.restore();

    context.save();
    context.setAlpha(d.textAlpha);
    context.beginTransparencyLayer();
    glyphs(d.textColor);
    context.endTransparencyLayer();
    context.restore();
}

} // namespace

// The passes now go straight onto the picture where a layer would change nothing but rounding (the
// solid background, the outline, an opaque fill), and the text clips to its ink's box: the pixels stay
// those of the layered passes within 8 levels (rounding, and Cairo antialiasing an outline cut by a path
// clip a little differently), except on the rounded corners' arcs, where the background layer was
// clipped twice (its edge coverage squared).
TEST(TextRenderDraw, PassesGiveThePixelsOfThePassesInLayers) {
    TextModel model = textModel("Styled text on a picture wraps across lines");
    model.text.color = TextColorModel{2, {"#FF3B30", "#007AFF"}};
    model.outline.color = TextColorModel{1, {"#FFFFFF"}};
    model.outline.width = 0.3;
    model.shadow.color = TextColorModel{1, {"#000000"}};
    model.shadow.alpha = 0.6;
    model.shadow.blur = 0.5;
    model.shadow.offsetX = 0.1;
    model.shadow.offsetY = 0.1;
    model.background.color = TextColorModel{1, {"#FFCC00"}};
    model.background.alpha = 0.8;
    const gfx::Size size{340, 200};
    // An opaque fill, and a translucent one (its fill and its shadow keep their layers).
    for (const double textAlpha : {1.0, 0.7})
        for (const double scale : {1.0, 3.0}) {
            model.text.alpha = textAlpha;
            const TextRenderData data(model, 1);
            const gfx::TextLayout layout(gfx::AttributedString(data.title, data.attributes),
                                         {size.width - 2 * data.padding, gfx::TextLayout::unlimited});
            const int width = int(size.width * scale), height = int(size.height * scale);
            gfx::BitmapContext now(width, height, gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
            gfx::BitmapContext before(width, height, gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
            now.context().scale(scale, scale);
            data.draw(now.context(), false, {{0, 0}, size}, scale, 0, 1, layout);
            before.context().scale(scale, scale);
            drawInLayers(data, before.context(), {{0, 0}, size}, scale, layout);
            const auto a = now.makeImage(), b = before.makeImage();
            ASSERT_TRUE(a && b);
            // The corner radius is 4 points at layer scale 1: 4 pixels at any scale here; and a pixel more.
            const int corner = 6;
            int largest = 0, compared = 0, inked = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool nearCorner =
                        (x < corner || x >= width - corner) && (y < corner || y >= height - corner);
                    if (nearCorner)
                        continue;
                    const auto* p =
                        a->pixels().data() + std::size_t(y) * a->bytesPerRow() + std::size_t(x) * 4;
                    const auto* q =
                        b->pixels().data() + std::size_t(y) * b->bytesPerRow() + std::size_t(x) * 4;
                    for (int c = 0; c < 4; ++c)
                        largest = std::max(largest, std::abs(int(p[c]) - int(q[c])));
                    ++compared;
                    // Not only background: the fill's red and blue ends are there.
                    inked += p[3] > 200 && (p[2] > 150 || p[0] > 150) && p[1] < 150;
                }
            EXPECT_LE(largest, 8) << scale << ", fill alpha " << textAlpha;
            EXPECT_GT(compared, width * height * 9 / 10) << scale;
            EXPECT_GT(inked, 500 * scale * scale) << scale << ", fill alpha " << textAlpha;
        }
}

TEST(TextRenderDraw, MixedScriptsDrawEveryGlyphWithItsOutlineAndShadow) {
    // Latin, Chinese, Japanese and an emoji in one title: each character has its own ink, its outline and
    // its shadow inside its own box; none of them falls back to a missing-glyph box.
    const std::vector<std::string> characters{"A", "b", "你", "好", "こ", "ん", "に", "ち", "は", "😀"};
    std::string title;
    for (const auto& c : characters)
        title += c;
    auto model = textModel(title);
    model.outline.color = TextColorModel{1, {"#0000FF"}};
    model.outline.width = 0.1; // 4 points at 40
    model.shadow.color = TextColorModel{1, {"#00FF00"}};
    model.shadow.alpha = 1;
    model.shadow.offsetY = 1.5; // 60 points down: clear of the glyphs

    const TextRenderData data(model, 1);
    const gfx::TextLayout layout(gfx::AttributedString(data.title, data.attributes));
    const auto layoutSize = layout.size();
    ASSERT_EQ(layout.lineCount(), 1);
    const gfx::Size size{layoutSize.width + 2 * data.padding, layoutSize.height + 2 * data.padding + 70};
    Drawing drawing(model, size);
    const double originX = data.padding;
    const double originY = data.padding + TextRenderData::glyphOffsetY(data.attributes);
    const auto line = layout.lineRects().front();

    const auto count = [&](double x0, double x1, double y0, double y1,
                           const std::function<bool(Pixel)>& ink) {
        int n = 0;
        for (int y = std::max(0, int(y0)); y < std::min(int(size.height), int(y1)); ++y)
            for (int x = std::max(0, int(x0)); x < std::min(int(size.width), int(x1)); ++x)
                n += ink(drawing.at(x, y));
        return n;
    };
    const auto isGreen = [](Pixel p) { return p.a > 200 && p.g > 200 && p.r < 60 && p.b < 60; };
    std::size_t index = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const double x0 = originX + layout.caretRect(index).x();
        index += characters[i].size();
        const double x1 = originX + layout.caretRect(index).x();
        const bool emoji = i + 1 == characters.size();
        const bool cjk = i >= 2 && !emoji;
        if (cjk) {
            EXPECT_NEAR(x1 - x0, 40, 0.5) << characters[i] << " has no full-width glyph";
        }
        const double top = originY + line.minY();
        const double bottom = originY + line.maxY();
        // Fill: red for outlined glyphs, the emoji's own colours for the emoji.
        const int fill = emoji ? count(x0, x1, top, bottom, [](Pixel p) { return p.a > 200 && p.g > 100; })
                               : count(x0, x1, top, bottom, isRed);
        EXPECT_GT(fill, 20) << characters[i];
        if (!emoji) {
            EXPECT_GT(count(x0 - 2, x1 + 2, top - 2, bottom + 2, isBlue), 20) << characters[i];
        }
        EXPECT_GT(count(x0, x1, top + 60, bottom + 60, isGreen), 20) << characters[i];
    }
}

} // namespace text
