/*
 * Checks how a text model becomes the values used for drawing: font, sizes, text attributes, fills
 * and glyph offset. Most tests build a model with modelAt, adjust it and construct a
 * TextRenderData, which is then read. Since the render data is built from the model's state at
 * that moment, a changed model needs a new one. Colour conversion, glyph offset and size
 * interpolation are also called directly through their static functions.
 */
#include <text/Render/FloatInterpFunc.h>
#include <text/Render/TextRenderData.h>

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <cmath>

namespace text {

namespace {

// Sets just the title, size and font, so whatever a test leaves alone keeps the model's defaults.
TextModel modelAt(double size, std::string fontName = "Inter-Regular") {
    TextModel model;
    model.title = "Text";
    model.fontSize = size;
    model.fontName = std::move(fontName);
    return model;
}

} // namespace

TEST(TextRenderData, ResolvesFontAndSizesFromThePointSize) {
    const TextRenderData unknown(modelAt(30, "NoSuch-Font"), 1);
    EXPECT_EQ(unknown.font.family(), gfx::Font::systemFont(30).family());
    EXPECT_EQ(unknown.font.pointSize(), 30);
    EXPECT_EQ(unknown.padding, 15);
    EXPECT_EQ(unknown.attributes.font, unknown.font);

    auto model = modelAt(40);
    model.outline.width = 0.3;
    model.outline.color = TextColorModel{1, {}};
    model.shadow.blur = 0.5;
    model.shadow.offsetX = 0.1;
    model.shadow.offsetY = -0.2;
    const TextRenderData sized(model, 1);
    // The model holds fractions of the font size. At 40 points, width and offsets are multiplied
    // by 20 (0.3 gives 6, 0.1 gives 2, -0.2 gives -4), while the blur of 0.5 gives 5, a factor of
    // 10.
    EXPECT_NEAR(sized.borderWidth, 6, 1e-9);
    EXPECT_NEAR(sized.shadowBlur, 5, 1e-9);
    EXPECT_NEAR(sized.shadowOffset.width, 2, 1e-9);
    EXPECT_NEAR(sized.shadowOffset.height, -4, 1e-9);
    // An outline colour without hex strings is white; no shadow colour means no shadow.
    ASSERT_TRUE(sized.borderColor);
    EXPECT_EQ(*sized.borderColor, gfx::Color::white());
    EXPECT_FALSE(sized.shadowColor);
    EXPECT_FALSE(sized.bgColor);
    EXPECT_FALSE(sized.attributes.shadow);
}

TEST(TextRenderData, ParagraphAndAttributeOptions) {
    auto model = modelAt(20);
    const TextRenderData plain(model, 1);
    // Zero for both limits means no fixed height, so lines keep their natural one.
    EXPECT_EQ(plain.attributes.paragraphStyle.minimumLineHeight, 0);
    EXPECT_EQ(plain.attributes.paragraphStyle.maximumLineHeight, 0);
    EXPECT_FALSE(plain.attributes.underline);
    EXPECT_FALSE(plain.attributes.strikethrough);
    EXPECT_EQ(plain.attributes.kern, 0);

    model.align.lineHeight = 30;
    model.align.kern = 2;
    model.align.lineSpacing = 4;
    model.align.alignment = 2;
    model.align.style = TextAlignStyleOptions::of(
        {TextAlignStyleOptions::underline(), TextAlignStyleOptions::strikethrough()});
    const TextRenderData styled(model, 1);
    // A set line height goes into both limits, which pins each line to exactly 30 points.
    EXPECT_EQ(styled.attributes.paragraphStyle.minimumLineHeight, 30);
    EXPECT_EQ(styled.attributes.paragraphStyle.maximumLineHeight, 30);
    EXPECT_EQ(styled.attributes.paragraphStyle.lineSpacing, 4);
    EXPECT_EQ(styled.attributes.paragraphStyle.alignment, gfx::TextAlignment::Right);
    EXPECT_EQ(styled.attributes.kern, 2);
    EXPECT_TRUE(styled.attributes.underline);
    EXPECT_TRUE(styled.attributes.strikethrough);
}

TEST(TextRenderData, BoldTakesTheBoldFaceAndItalicSkewsIt) {
    auto model = modelAt(20, "SFUIText-Regular");
    model.align.style = TextAlignStyleOptions::bold();
    const TextRenderData bold(model, 1);
    // The requested name is not an Inter one, yet the bold face is Inter's: the name has to
    // resolve to that family.
    EXPECT_EQ(bold.font.postScriptName(), "Inter-Bold");
    EXPECT_EQ(bold.font.skew(), 0);

    model.align.style =
        TextAlignStyleOptions::of({TextAlignStyleOptions::bold(), TextAlignStyleOptions::italic()});
    const TextRenderData boldItalic(model, 1);
    EXPECT_EQ(boldItalic.font.postScriptName(), "Inter-Bold");
    // Italic picks no other face: the name stays Inter-Bold and the slant comes from the skew
    // alone.
    EXPECT_NEAR(boldItalic.font.skew(), 0.21255657076835632, 1e-12);
    EXPECT_EQ(boldItalic.font.pointSize(), 20);

    // A face that is already the heaviest keeps its font.
    const auto black = gfx::Font::named("Inter-Black", 20);
    // The face may be absent or may have a bolder relative; in both cases the check is skipped,
    // not failed.
    if (black && !black->boldFont()) {
        auto heavy = modelAt(20, "Inter-Black");
        heavy.align.style = TextAlignStyleOptions::bold();
        EXPECT_EQ(TextRenderData(heavy, 1).font, *black);
    }
}

TEST(TextRenderData, GradientStopsAreEvenWithExactEnds) {
    // With n colours, stop i lies at i / (n - 1): four colours give 0, 1/3, 2/3 and 1.
    const struct {
        std::vector<std::string> hexs;
        std::vector<double> locations;
    } cases[] = {
        {{"#FF0000", "#00FF00"}, {0, 1}},
        {{"#FF0000", "#00FF00", "#0000FF"}, {0, 0.5, 1}},
        {{"#FF0000", "#00FF00", "#0000FF", "#000000"}, {0, 1.0 / 3, 2.0 / 3, 1}},
    };
    for (const auto& c : cases) {
        const auto fill = TextRenderData::makeBackgroundFill({4, c.hexs});
        // get_if gives null when the fill is a plain colour, so the assertion must come before the
        // pointer is used.
        const auto* gradient = std::get_if<panels::GradientModel>(&fill);
        ASSERT_TRUE(gradient);
        ASSERT_EQ(gradient->locations.size(), c.locations.size());
        for (std::size_t i = 0; i < c.locations.size(); ++i)
            EXPECT_NEAR(gradient->locations[i], c.locations[i], 1e-12);
        // Compared exactly, unlike the loop above: adding up thirds could end slightly off 1.
        EXPECT_EQ(gradient->locations.back(), 1.0);
        EXPECT_EQ(gradient->start, (gfx::Point{0, 0}));
        EXPECT_EQ(gradient->end, (gfx::Point{1, 1}));
    }
    // An empty colour list falls back to solid white, not to a gradient without stops.
    EXPECT_EQ(std::get<gfx::Color>(TextRenderData::makeBackgroundFill({1, {}})), gfx::Color::white());
    EXPECT_EQ(TextRenderData::makeColor({1, {}}, 1), gfx::Color::white());
}

TEST(TextRenderData, GradientTileIsMirroredBothWays) {
    const auto color = TextRenderData::makeColor({1, {"#FF0000", "#0000FF"}}, 3);
    ASSERT_EQ(color.kind(), gfx::Color::Kind::Pattern);
    const auto& tile = color.patternImage();
    ASSERT_TRUE(tile);
    ASSERT_EQ(tile->pixelWidth(), 552);
    ASSERT_EQ(tile->pixelHeight(), 612);
    // The size in points is the pixel size over the scale: 552 / 3 = 184 and 612 / 3 = 204.
    EXPECT_EQ(tile->size(), (gfx::Size{184, 204}));
    // A known layout of four bytes per pixel lets the lambda index channels directly, with 0 as
    // red and 2 as blue.
    const auto image = tile->converted(gfx::Image::Format::RGBA8);
    auto at = [&](int x, int y, int channel) { return int(image->row(y)[x * 4 + channel]); };
    // Top to bottom, then back: red at the top and bottom edges, blue in the middle row.
    EXPECT_GT(at(10, 2, 0), 240);
    // Row 305 is the last of the upper half; its mirror is 611 - 305 = 306.
    EXPECT_GT(at(10, 305, 2), 240);
    // Mirrored pixels have columns adding up to 551 and rows adding up to 611. Opposite edges
    // therefore match, and the tile repeats without a seam.
    for (int y : {0, 100, 250, 400}) {
        for (int x : {0, 77, 200}) {
            for (int channel = 0; channel < 4; ++channel) {
                EXPECT_NEAR(at(x, y, channel), at(551 - x, y, channel), 2) << x << "," << y;
                EXPECT_NEAR(at(x, y, channel), at(x, 611 - y, channel), 2) << x << "," << y;
            }
        }
    }
}

TEST(FloatInterpFunc, FlatOutsideTheRangeAndLinearInside) {
    // The factor falls from 1/24 at size 9 to 1/32 at 36. Size 22.5 is halfway, so it gets their
    // mean, 0.0364583.
    const std::pair<double, double> cases[] = {
        {6, 1.0 / 24}, {9, 1.0 / 24}, {22.5, 0.0364583}, {36, 1.0 / 32}, {72, 1.0 / 32},
    };
    for (auto [size, factor] : cases)
        EXPECT_NEAR(FloatInterpFunc::value(size), factor, 1e-7) << size;
    // Just past each end the value must not jump, which would show a mismatch between the flat and
    // sloping parts.
    EXPECT_NEAR(FloatInterpFunc::value(9 + 1e-9), 1.0 / 24, 1e-9);
    EXPECT_NEAR(FloatInterpFunc::value(36 + 1e-9), 1.0 / 32, 1e-9);
    // Size 24 is 15/27 of the way: 0.0416667 - 0.5556 × 0.0104167 = 0.0358796, and times 24 that
    // is 0.8611.
    EXPECT_NEAR(FloatInterpFunc::value(24) * 24, 0.8611, 1e-4);
}

TEST(TextRenderData, GlyphOffsetFollowsTheFixedLineHeight) {
    auto model = modelAt(40);
    EXPECT_EQ(TextRenderData::glyphOffsetY(TextRenderData(model, 1).attributes), 0);
    model.align.lineHeight = 20;
    const TextRenderData fixed(model, 1);
    // The offset is half the difference between natural and fixed height; a natural height of 48
    // would give (48 - 20) / 2 = 14.
    EXPECT_NEAR(TextRenderData::glyphOffsetY(fixed.attributes), (fixed.font.lineHeight() - 20) / 2, 1e-9);
    // The copy still has the fixed height of 20, but without a font there is no natural height to
    // compare, so the offset is 0.
    gfx::TextAttributes noFont = fixed.attributes;
    noFont.font.reset();
    EXPECT_EQ(TextRenderData::glyphOffsetY(noFont), 0);
}

} // namespace text
