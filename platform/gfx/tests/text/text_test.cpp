/*
 * Checks fonts, text layout and text drawing against references that reach the same answer another
 * way. Measurements are compared with an oracle that shapes the string straight from the font
 * file, or with a second layout whose result is known. Drawing tests render through ImageRenderer
 * and read the pixels back, either counting pixels of a colour or comparing them with the same
 * text drawn by a slower or more explicit route. Counts of inked pixels are loose floors which
 * show that something was drawn, while comparisons between two renderings carry their own
 * tolerance. Tests set up their own strings and contexts and depend on no order among themselves.
 */
#include <gfx/AttributedString.h>
#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>
#include <gfx/LineStyle.h>
#include <gfx/Path.h>
#include <gfx/TextLayout.h>

#include "support/HarfBuzzOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using namespace gfx;

namespace {

// The oracle takes a file rather than a font name, so expected values do not pass through the name
// lookup under test. The paths must hold the same faces that the system font resolves to.
const std::string kInterRegular = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
const std::string kInterBold = "/usr/share/fonts/opentype/inter/Inter-Bold.otf";

// Builds a single run with only the font set. The other attributes keep their defaults, so what a
// test measures depends on the string and the font alone.
AttributedString text(const std::string& s, const Font& font) {
    TextAttributes a;
    a.font = font;
    return AttributedString(s, a);
}

} // namespace

// Covers the three outcomes of a name lookup: a hit under another name, a miss reported to the
// caller, and a miss replaced by the system font.
TEST(Font, SystemAndNamedFontsResolveToTheProjectFonts) {
    Font system = Font::systemFont(17);
    EXPECT_EQ(system.family(), "Inter");
    EXPECT_EQ(system.postScriptName(), "Inter-Regular");
    EXPECT_EQ(system.pointSize(), 17);

    // The platform's UI font names are aliases for Inter faces, and the weight names differ:
    // Semibold becomes SemiBold and Heavy becomes ExtraBold. The last three rows reach a face by
    // its PostScript name, by the bare family and by family plus style.
    struct Case {
        const char* name;
        const char* postScriptName;
    } cases[] = {
        {"SFUIText-Regular", "Inter-Regular"},
        {"SFUIText-Medium", "Inter-Medium"},
        {"SFUIText-Semibold", "Inter-SemiBold"},
        {"SFUIText-Bold", "Inter-Bold"},
        {"SFUIText-Heavy", "Inter-ExtraBold"},
        {"Inter-SemiBold", "Inter-SemiBold"},
        {"Inter", "Inter-Regular"},
        {"Inter Medium", "Inter-Medium"},
    };
    for (const auto& c : cases) {
        auto font = Font::named(c.name, 12);
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->postScriptName(), c.postScriptName) << c.name;
        EXPECT_EQ(font->pointSize(), 12);
    }
    // An unknown name gives an empty result here, so a caller that must notice a miss has to use
    // this lookup. The next one hides the miss behind the regular system font at the size asked
    // for.
    EXPECT_FALSE(Font::named("NoSuchFont-Regular", 30));
    EXPECT_EQ(Font::namedOrSystem("NoSuchFont-Regular", 30), Font::systemFont(30));
    EXPECT_EQ(Font::systemFont(10, Font::Weight::Heavy).postScriptName(), "Inter-ExtraBold");
}

// The bold lookup has to carry over everything but the weight: the point size and the skew both
// survive it.
TEST(Font, BoldFaceLookupAndSkew) {
    auto bold = Font::systemFont(20).boldFont();
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->postScriptName(), "Inter-Bold");
    EXPECT_EQ(bold->pointSize(), 20);
    Font skewed = Font::systemFont(20).withSkew(0.21255657076835632);
    // If the bold face dropped the skew, slanted text would turn upright on being made bold.
    EXPECT_EQ(skewed.boldFont()->skew(), skewed.skew());
    // Shear changes the drawing, never the measurement.
    EXPECT_EQ(TextLayout::measure(text("Skew", skewed)),
              TextLayout::measure(text("Skew", Font::systemFont(20))));
}

TEST(Font, MetricsMatchTheFontFile) {
    for (double size : {9.0, 17.0, 40.0}) {
        Font font = Font::systemFont(size);
        // The "x" merely gives the oracle something to shape. The line height is the value used
        // from the result, and it depends on the face and size.
        auto expected = oracle::shape(kInterRegular, size, "x");
        EXPECT_NEAR(font.lineHeight(), expected.lineHeight, 1.0 / 1024) << size;
        // The descender is negative, so subtracting it adds its depth: ascender, depth and leading
        // together must make exactly one line height.
        EXPECT_NEAR(font.ascender() - font.descender() + font.leading(), font.lineHeight(), 1e-9);
        EXPECT_GT(font.ascender(), 0);
        EXPECT_LT(font.descender(), 0);
    }
}

TEST(TextLayout, MeasuredSizesAreTheShapedAdvances) {
    struct Case {
        // The oracle knows nothing of the Font object, so each row has to name the file that its
        // font resolves to and repeat its point size.
        const std::string* file;
        Font font;
        double size;
        std::string text;
    } cases[] = {
        {&kInterRegular, Font::systemFont(17), 17, "Hello"},
        {&kInterRegular, Font::systemFont(17), 17, "Hello, world!"},
        {&kInterRegular, Font::systemFont(12.5), 12.5, "AVAToWa fi ffl"}, // kerning and ligatures
        {&kInterRegular, Font::systemFont(80), 80, "Ünïcödé 123"},
        {&kInterBold, Font::systemFont(24, Font::Weight::Bold), 24, "Bold text"},
    };
    for (const auto& c : cases) {
        const auto expected = oracle::shape(*c.file, c.size, c.text);
        const Size measured = TextLayout::measure(text(c.text, c.font));
        // The allowance grows with the text: each glyph's advance may be off by 1/1024 of a point,
        // so a string of 13 glyphs may differ by about 0.013. The height does not add up over
        // glyphs and gets a single 1/1024.
        EXPECT_NEAR(measured.width, expected.width, expected.glyphs / 1024.0) << c.text;
        EXPECT_NEAR(measured.height, expected.lineHeight, 1.0 / 1024) << c.text;
        // Stable: the same text measures the same every time.
        EXPECT_EQ(TextLayout::measure(text(c.text, c.font)), measured) << c.text;
    }
    // An empty string measures zero in both directions, not one line high, unlike the empty line
    // after a line break.
    EXPECT_EQ(TextLayout::measure(AttributedString()), (Size{0, 0}));
}

TEST(TextLayout, ArabicAndThaiFallBackToTheirNotoFaces) {
    // Inter has neither script; without a fallback face they would shape as missing-glyph boxes.
    struct Case {
        // Arabic appears in two weights because the fallback must follow the weight of the font
        // asked for: bold text that fell back to the regular face would have the wrong advances.
        const char* file;
        Font font;
        std::string text;
    } cases[] = {
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", Font::systemFont(17), "العربية"},
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf", Font::systemFont(17, Font::Weight::Bold),
         "العربية"},
        {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", Font::systemFont(17), "ไทย"},
    };
    for (const auto& c : cases) {
        // Each string stays within one script, so a single fallback file can shape all of it. The
        // 17 repeats the point size of the fonts in the table.
        const auto expected = oracle::shape(c.file, 17, c.text);
        // Without this, an oracle that shaped nothing would let a layout of zero width pass.
        ASSERT_GT(expected.width, 0) << c.file;
        EXPECT_NEAR(TextLayout::measure(text(c.text, c.font)).width, expected.width, expected.glyphs / 1024.0)
            << c.text;
    }
}

TEST(TextLayout, CountsCharactersNoProjectFontHolds) {
    // A character found in a fallback face counts as known, so the emoji and the ideograph give 0.
    // The variation selector U+FE0F after U+270F belongs to the character before it and must not
    // be counted as unknown by itself.
    struct Case {
        const char* text;
        int unknown;
    } cases[] = {
        {"SAVE", 0},
        {"\u2191 \u2026", 0},           // arrow and ellipsis: Inter
        {"\U0001F60D \u270F\uFE0F", 0}, // emoji: Noto Color Emoji
        {"\u7a7a", 0},                  // CJK: Noto Sans CJK
        {"\u2715", 1},                  // multiplication x: no project font
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLayout(text(c.text, Font::systemFont(17))).unknownGlyphCount(), c.unknown) << c.text;
}

TEST(TextLayout, WrapsAtTheWidthLimit) {
    const Font font = Font::systemFont(17);
    const std::string sentence = "The quick brown fox jumps over the lazy dog";
    const double full = TextLayout::measure(text(sentence, font)).width;
    // The last limit is one point short of the natural width, the tightest case that still has to
    // wrap.
    for (double limit : {60.0, 100.0, 150.0, full - 1}) {
        TextLayout layout(text(sentence, font), {limit, TextLayout::unlimited});
        EXPECT_GT(layout.lineCount(), 1) << limit;
        // The rounding allowance is a millionth of a point: no line may stick out visibly,
        // whatever the break position.
        for (const Rect& line : layout.lineRects())
            EXPECT_LE(line.width(), limit + 1e-6) << limit;
        EXPECT_LE(layout.size().width, limit + 1e-6);
        // With the default paragraph style there is no space between lines, so the height is the
        // line count times the font's line height.
        EXPECT_NEAR(layout.size().height, layout.lineCount() * font.lineHeight(), 1e-3);
    }
    // A hundredth of a point to spare keeps the text on one line. A caller who lays text out at
    // its measured width relies on rounding not causing a wrap.
    EXPECT_EQ(TextLayout(text(sentence, font), {full + 0.01, TextLayout::unlimited}).lineCount(), 1);
    // Never hyphenated: every line is made of whole words.
    TextLayout narrow(text("extraordinarily long words", font), {90, TextLayout::unlimited});
    EXPECT_GE(narrow.lineCount(), 3);
}

TEST(TextLayout, LineAndHeightLimitsTruncate) {
    const Font font = Font::systemFont(17);
    const std::string sentence = "The quick brown fox jumps over the lazy dog";
    // The last argument is the line limit. The text needs more than two lines at this width, so
    // two remain and the layout reports the cut.
    TextLayout two(text(sentence, font), {100, TextLayout::unlimited}, 2);
    EXPECT_EQ(two.lineCount(), 2);
    EXPECT_TRUE(two.isTruncated());
    // Room for two and a half lines holds two, since a line that fits only in part is left out.
    TextLayout byHeight(text(sentence, font), {100, font.lineHeight() * 2.5});
    EXPECT_EQ(byHeight.lineCount(), 2);
    // The same width without a line or height limit: wrapping by itself must not be reported as
    // truncation.
    TextLayout all(text(sentence, font), {100, TextLayout::unlimited});
    EXPECT_FALSE(all.isTruncated());

    TextAttributes tail;
    tail.font = font;
    tail.paragraphStyle.lineBreakMode = LineBreakMode::TruncateTail;
    TextLayout ellipsis(AttributedString(sentence, tail), {100, TextLayout::unlimited}, 1);
    EXPECT_EQ(ellipsis.lineCount(), 1);
    EXPECT_TRUE(ellipsis.isTruncated());
    // The ellipsis takes its room from the line, so the width including it stays within the limit
    // of 100.
    EXPECT_LE(ellipsis.size().width, 100);
}

TEST(TextLayout, ShrinkToFitReachesTheLimit) {
    const Font font = Font::systemFont(20);
    const auto line = text("A headline that is far too long", font);
    const double natural = TextLayout::measure(line).width;
    // At 60 % of the natural width, the scale that fits is close to 0.6. The floor of 0.3 passed
    // below lies well under that and plays no part in the result.
    const double limit = natural * 0.6;
    TextLayout layout(line, {limit, TextLayout::unlimited}, 1);
    const double scale = layout.shrinkToFitScale(0.3);
    EXPECT_LT(scale, 0.61);
    const Size shrunk = layout.scaled(scale).size();
    EXPECT_LE(shrunk.width, limit + 1e-6);
    // Guards the other side: a scale much smaller than needed would also fit, so the shrunk line
    // has to fill at least 99 % of the limit.
    EXPECT_GT(shrunk.width, limit * 0.99);
    EXPECT_EQ(layout.scaled(scale).lineCount(), 1);

    // The text already fits with a point to spare, so the scale stays at 1 and the text is not
    // enlarged to fill the width.
    EXPECT_EQ(TextLayout(line, {natural + 1, TextLayout::unlimited}, 1).shrinkToFitScale(0.5), 1);
    // Fitting would take a scale of about 0.1. The argument is a floor, so 0.5 comes back although
    // the text at that scale is still too wide; callers must not take the result as proof of a
    // fit.
    EXPECT_EQ(TextLayout(line, {natural * 0.1, TextLayout::unlimited}, 1).shrinkToFitScale(0.5), 0.5);
}

TEST(TextLayout, ParagraphStyleShapesTheLines) {
    const Font font = Font::systemFont(17);
    TextAttributes centred;
    centred.font = font;
    centred.paragraphStyle.alignment = TextAlignment::Center;
    const double width = TextLayout::measure(text("Hi", font)).width;
    TextLayout layout(AttributedString("Hi", centred), {200, TextLayout::unlimited});
    // The space left over in the 200 points is split evenly, so the line's box starts at half of
    // it instead of at 0.
    EXPECT_NEAR(layout.lineRects()[0].x(), (200 - width) / 2, 1e-3);

    TextAttributes fixed;
    fixed.font = font;
    // An equal minimum and maximum pin the line height to 30 whatever the font's own line height
    // is.
    fixed.paragraphStyle.minimumLineHeight = 30;
    fixed.paragraphStyle.maximumLineHeight = 30;
    TextLayout tall(AttributedString("one two three four five six", fixed), {60, TextLayout::unlimited});
    ASSERT_GT(tall.lineCount(), 1);
    EXPECT_NEAR(tall.size().height, 30 * tall.lineCount(), 1e-3);
    // The extra height goes above the text: the baseline sits a descender above the line's bottom.
    EXPECT_NEAR(tall.firstBaseline(), 30 + font.descender(), 1e-2);

    TextAttributes spaced;
    spaced.font = font;
    spaced.paragraphStyle.lineSpacing = 5;
    TextLayout gaps(AttributedString("one two three four five six", spaced), {60, TextLayout::unlimited});
    // The spacing lies between the line boxes and belongs to neither of them, so it shows as a gap
    // from the bottom of one to the top of the next.
    EXPECT_NEAR(gaps.lineRects()[1].minY() - gaps.lineRects()[0].maxY(), 5, 1e-3);

    TextAttributes kerned;
    kerned.font = font;
    kerned.kern = 2;
    EXPECT_GT(TextLayout::measure(AttributedString("abc", kerned)).width - width, 0);
    // A kern of 2 adds 4 points if it goes between the three letters and 6 if it follows each of
    // them. The bound of 3.9 accepts either.
    EXPECT_GT(TextLayout::measure(AttributedString("abc", kerned)).width,
              TextLayout::measure(text("abc", font)).width + 3.9);
}

TEST(TextLayout, CaretAndHitPositions) {
    const Font font = Font::systemFont(17);
    // At 60 points the text breaks at its space: "Hello" takes bytes 0 to 4, the space is byte 5
    // and "world" starts at byte 6, with 11 as the end of the text.
    TextLayout layout(text("Hello world", font), {60, TextLayout::unlimited});
    ASSERT_EQ(layout.lineCount(), 2);
    EXPECT_EQ(layout.caretRect(0).x(), 0);
    EXPECT_NEAR(layout.caretRect(0).height(), font.lineHeight(), 1e-3);
    // This is the width of the first four letters, which is where the caret at index 4 must stand,
    // just before the "o".
    const double hello = TextLayout::measure(text("Hell", font)).width;
    EXPECT_NEAR(layout.caretRect(4).x(), hello, 1e-3);
    EXPECT_GT(layout.caretRect(8).y(), 0); // on the second line
    // A point left of the text is not an error but gives the nearest position, the start of the
    // line.
    EXPECT_EQ(layout.characterIndex({-5, 5}), 0u);
    // Half a point to the right of the caret at index 4 is still nearer to that boundary than to
    // the one after the "o", so the hit rounds back to 4.
    EXPECT_EQ(layout.characterIndex({hello + 0.5, 5}), 4u);
    // One and a half line heights down is the middle of the second line. Far to the right of it,
    // the hit stops at the end of the text.
    EXPECT_EQ(layout.characterIndex({500, font.lineHeight() * 1.5}), 11u);
    EXPECT_GE(layout.characterIndex({1, font.lineHeight() * 1.5}), 6u);

    // Multi-byte characters: positions are byte offsets at character boundaries.
    TextLayout accented(text("éé", font));
    // Each letter takes two bytes in UTF-8, so the end of the text is index 4, not 2. Index 2 lies
    // between two equal letters, and its caret stands at half the width.
    EXPECT_EQ(accented.characterIndex({500, 5}), 4u);
    EXPECT_NEAR(accented.caretRect(2).x(), accented.size().width / 2, 1e-3);
}

// The empty line after a final line break has the last character's font, so
// text ending in a line break measures one full line taller.
TEST(TextLayout, EmptyLastLineTakesTheLastRunsFont) {
    for (double size : {12.0, 17.0, 40.0}) {
        const Font font = Font::systemFont(size);
        // The reference has a real letter on its second line, so the empty line must come out as
        // tall as one with text.
        TextLayout two(text("a\nb", font));
        TextLayout trailing(text("a\n", font));
        ASSERT_EQ(trailing.lineCount(), 2) << size;
        EXPECT_NEAR(trailing.size().height, two.size().height, 1e-3) << size;
        EXPECT_NEAR(trailing.size().height, 2 * font.lineHeight(), 1e-3) << size;
        // Byte 2 is the position after the line break. The caret there stands on the empty line,
        // which has no glyph of its own to give it a height.
        EXPECT_NEAR(trailing.caretRect(2).height(), font.lineHeight(), 1e-3) << size;
    }
}

TEST(TextLayout, StrokePlusFillDrawsBoth) {
    TextAttributes a;
    a.font = Font::systemFont(100, Font::Weight::Bold);
    a.foregroundColor = Color::rgb(1, 0, 0);
    // Fill and stroke get colours that share no channel, so each pixel can be credited to one of
    // them.
    a.strokeColor = Color::rgb(0, 0, 1);
    a.strokeWidth = -8; // fill and stroke, 8 % of the point size
    AttributedString word("I", a);
    // Counts pixels that are almost pure and opaque. Edge pixels that blend the two colours or
    // fade into the background pass neither test, so the counts stay below the true areas.
    auto count = [](const Image& image) {
        auto rgba = image.converted(Image::Format::RGBA8);
        int red = 0, blue = 0;
        for (std::size_t i = 0; i < rgba->pixels().size(); i += 4) {
            const auto* p = rgba->pixels().data() + i;
            red += p[0] > 200 && p[2] < 50 && p[3] > 200;
            blue += p[2] > 200 && p[0] < 50 && p[3] > 200;
        }
        return std::pair{red, blue};
    };
    auto both = ImageRenderer({80, 130}, 1).image([&](Context& c) { TextLayout(word).draw(c, {10, 5}); });
    auto [red, blue] = count(*both);
    EXPECT_GT(red, 200);
    EXPECT_GT(blue, 200);

    // The sign picks the mode: negative widths stroke and fill, positive ones leave out the fill.
    // At 100 points the stroke is 8 points wide both times.
    a.strokeWidth = 8; // stroke only
    auto strokeOnly = ImageRenderer({80, 130}, 1).image([&](Context& c) {
        TextLayout(AttributedString("I", a)).draw(c, {10, 5});
    });
    // Not one red pixel may remain, since the fill is gone altogether and not merely covered by
    // the stroke.
    EXPECT_EQ(count(*strokeOnly).first, 0);
    EXPECT_GT(count(*strokeOnly).second, 200);

    // The context's text mode strokes with the context's line width in the foreground colour.
    a.strokeWidth = 0;
    // With neither a stroke width nor a stroke colour in the attributes, the mode and line width
    // set on the context decide how the glyph is drawn.
    a.strokeColor.reset();
    auto modeStroke = ImageRenderer({80, 130}, 1).image([&](Context& c) {
        c.setTextDrawingMode(TextDrawingMode::Stroke);
        c.setLineWidth(4);
        TextLayout(AttributedString("I", a)).draw(c, {10, 5});
    });
    auto modeFill = ImageRenderer({80, 130}, 1).image([&](Context& c) {
        TextLayout(AttributedString("I", a)).draw(c, {10, 5});
    });
    EXPECT_GT(count(*modeStroke).first, 100);
    // An outline 4 wide leaves the core of the bold stem empty, so it must show fewer red pixels
    // than the filled letter. Equal counts would mean that the mode was ignored.
    EXPECT_LT(count(*modeStroke).first, count(*modeFill).first);
}

TEST(TextLayout, RunsKeepTheirColoursAndDecorations) {
    TextAttributes red;
    red.font = Font::systemFont(40, Font::Weight::Bold);
    red.foregroundColor = Color::rgb(1, 0, 0);
    TextAttributes green = red;
    green.foregroundColor = Color::rgb(0, 1, 0);
    green.backgroundColor = Color::rgb(0, 0, 1);
    AttributedString s("II", red);
    // Different attributes must open a second run. If the two were merged, the right half would
    // have no colours of its own to check.
    s.append("II", green);
    ASSERT_EQ(s.runs().size(), 2u);
    TextLayout layout(s);
    // Both runs use the same font and letters, so the boundary lies at half the width, moved right
    // by the 2 points of the draw position.
    const double half = TextLayout::measure(AttributedString("II", red)).width;
    auto image = ImageRenderer({2 * half + 4, 60}, 1).image([&](Context& c) { layout.draw(c, {2, 2}); });
    auto rgba = image->converted(Image::Format::RGBA8);
    int leftRed = 0, rightGreen = 0, rightBlue = 0, leftBlue = 0;
    for (int y = 0; y < rgba->pixelHeight(); ++y)
        for (int x = 0; x < rgba->pixelWidth(); ++x) {
            const auto* p = rgba->row(y) + x * 4;
            // The boundary is at 2 + half, and both sides keep about a pixel away from it. With
            // half = 30 it lies at 32: the left side ends at column 30 and the right side begins
            // at column 34.
            const bool left = x < 1 + half; // the column holding the boundary is mixed
            const bool right = x > 3 + half;
            leftRed += left && p[0] > 200 && p[1] < 50;
            rightGreen += right && p[1] > 200 && p[0] < 50;
            rightBlue += right && p[2] > 200 && p[1] < 50;
            leftBlue += left && p[2] > 200;
        }
    EXPECT_GT(leftRed, 50);
    EXPECT_GT(rightGreen, 50);
    EXPECT_GT(rightBlue, 50); // the background behind the green run
    // The background must stop at the edge of its own run and not spread under the red letters.
    EXPECT_EQ(leftBlue, 0);
}

TEST(TextLayout, ForegroundOverrideDrawsLikeTextInThatColour) {
    // Two runs in their own colours with an underline and a strikethrough, drawn in one colour, match the
    // same text whose attributes all carry that colour.
    TextAttributes red;
    red.font = Font::systemFont(30);
    red.foregroundColor = Color::rgb(1, 0, 0);
    red.underline = true;
    TextAttributes green = red;
    green.foregroundColor = Color::rgb(0, 1, 0);
    green.underline = false;
    green.strikethrough = true;
    AttributedString mixed("Ab", red);
    mixed.append("cd", green);
    AttributedString blue = mixed;
    // The loop walks the untouched string while changing its copy, because setting attributes can
    // split or merge runs and would disturb the list being walked. Start and length fit both, as
    // the text is the same.
    for (const auto& run : mixed.runs()) {
        auto attributes = run.attributes;
        attributes.foregroundColor = Color::rgb(0, 0, 1);
        blue.setAttributes(run.start, run.length, attributes);
    }
    const TextLayout layout(mixed);
    // The third argument replaces the foreground colour of both runs for this one drawing. The
    // underline and the strikethrough have to follow it as well as the glyphs.
    auto overridden = ImageRenderer({120, 50}, 2).image([&](Context& c) {
        layout.draw(c, {4, 4}, Color::rgb(0, 0, 1));
    });
    auto reference = ImageRenderer({120, 50}, 2).image([&](Context& c) { TextLayout(blue).draw(c, {4, 4}); });
    const auto a = overridden->converted(Image::Format::RGBA8);
    const auto b = reference->converted(Image::Format::RGBA8);
    ASSERT_EQ(a->pixels().size(), b->pixels().size());
    int inked = 0;
    for (std::size_t i = 0; i < a->pixels().size(); ++i) {
        // Stops at the first byte that differs by more than 1, since a wrong colour would
        // otherwise report thousands of failures.
        ASSERT_NEAR(int(a->pixels()[i]), int(b->pixels()[i]), 1) << i;
        // Looks at alpha bytes only, one per pixel, so that two blank pictures do not pass as
        // equal.
        inked += i % 4 == 3 && a->pixels()[i] > 200;
    }
    EXPECT_GT(inked, 100);
}

TEST(AttributedString, RunsSplitAndMerge) {
    TextAttributes plain;
    TextAttributes bold;
    bold.font = Font::systemFont(12, Font::Weight::Bold);
    AttributedString s("héllo world", plain);
    s.setAttributes(1, 1, bold); // inside the two-byte 'é': widened to the whole character
    ASSERT_EQ(s.runs().size(), 3u);
    // The letter takes bytes 1 and 2, so the runs are byte 0, bytes 1 to 2 and the rest from byte
    // 3. A run starting at byte 2 would cut the character in half.
    EXPECT_EQ(s.runs()[1].start, 1u);
    EXPECT_EQ(s.runs()[1].length, 2u);
    EXPECT_EQ(s.attributesAt(2), bold);
    // Index 100 is past the 12 bytes of the string, and the lookup still answers. The plain
    // attributes are both the defaults and those of the last run, so this does not tell which of
    // the two is returned.
    EXPECT_EQ(s.attributesAt(100), plain);
    // A length of npos reaches to the end of the text. With equal attributes everywhere, the three
    // runs join into one again.
    s.setAttributes(0, std::string::npos, plain);
    EXPECT_EQ(s.runs().size(), 1u);
    // The accented letter counts as two bytes, which puts the "w" at byte 7 and not at 6.
    s.modifyAttributes(7, 5, [](TextAttributes& a) { a.underline = true; }); // "world"
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_TRUE(s.attributesAt(8).underline);
    AttributedString t;
    t.append("ab", plain);
    t.append("cd", plain);
    // Appending text with the same attributes extends the last run. Drawing works run by run, so
    // needless splits would show, for example, in shadows cast one by one.
    EXPECT_EQ(t.runs().size(), 1u);
    EXPECT_EQ(t.string(), "abcd");
}

TEST(TextLayout, UnderlineAndShadowAttributesDraw) {
    // Lists each row with ink once, from top to bottom, so the last entry is the lowest inked row.
    // The callers take that entry directly, which requires a picture that has ink.
    auto inkRows = [](const Image& image) {
        auto rgba = image.converted(Image::Format::RGBA8);
        std::vector<int> rows;
        for (int y = 0; y < rgba->pixelHeight(); ++y)
            for (int x = 0; x < rgba->pixelWidth(); ++x)
                if (rgba->row(y)[x * 4 + 3] > 128) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    TextAttributes a;
    a.font = Font::systemFont(30);
    auto plain = ImageRenderer({120, 50}, 1).image([&](Context& c) {
        TextLayout(AttributedString("ace", a)).draw(c, {0, 0});
    });
    a.underline = true;
    auto underlined = ImageRenderer({120, 50}, 1).image([&](Context& c) {
        TextLayout(AttributedString("ace", a)).draw(c, {0, 0});
    });
    // "ace" has no descenders: only the underline reaches below the baseline.
    const double baseline = TextLayout(AttributedString("ace", a)).firstBaseline();
    // The extra pixel is for round letters, whose curves dip slightly below the baseline.
    EXPECT_LT(inkRows(*plain).back(), baseline + 1);
    EXPECT_GT(inkRows(*underlined).back(), baseline);

    a.underline = false;
    // With no blur the shadow is a copy of the letters 12 points lower. The picture is 10 points
    // taller than before to hold it, and the check below asks for more than 10 rows of the shift.
    a.shadow = TextShadow{{0, 12}, 0, Color::rgb(0, 0, 1)};
    auto shadowed = ImageRenderer({120, 60}, 1).image([&](Context& c) {
        TextLayout(AttributedString("ace", a)).draw(c, {0, 0});
    });
    EXPECT_GT(inkRows(*shadowed).back(), inkRows(*plain).back() + 10);
}

TEST(TextLayout, PatternTextContinuesTheTileFromTheDrawOrigin) {
    // A tile whose every pixel differs: a run or line that restarted the tile, or sheared it with an
    // italic run, would show other colours inside its glyphs than the tile laid from the origin.
    constexpr int kTile = 16;
    std::vector<std::uint8_t> pixels(kTile * kTile * 4);
    // Red encodes the column and green the row in steps of 16: pixel (3, 5) holds 48 and 80. The
    // highest value is 15 * 16 = 240, which still fits in a byte.
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            auto* p = &pixels[std::size_t(y * kTile + x) * 4];
            p[0] = std::uint8_t(x * 16);
            p[1] = std::uint8_t(y * 16);
            p[2] = 128;
            p[3] = 255;
        }
    const auto tile = Image::fromPixels(Image::Format::RGBA8, kTile, kTile, pixels);
    ASSERT_TRUE(tile);
    const Color pattern = Color::pattern(tile);

    TextAttributes upright;
    upright.font = Font::boldSystemFont(48);
    upright.foregroundColor = pattern;
    TextAttributes slanted = upright;
    slanted.font = upright.font->withSkew(0.25);
    AttributedString twoLines("WM", upright);
    // Gives the first line an upright and a slanted run and puts the line break inside the slanted
    // one, so the tile must carry on over a change of run, a change of slant and a change of line.
    twoLines.append("HW\nMHW", slanted);
    const TextLayout layout(twoLines);
    ASSERT_EQ(layout.lineCount(), 2);

    // Neither coordinate is a multiple of the tile's 16 pixels, so a tile laid from the corner of
    // the canvas would show shifted colours.
    const Point origin{13, 7};
    const Size canvas{layout.size().width + 30, layout.size().height + 20};
    const auto drawn = ImageRenderer(canvas, 1)
                           .image([&](Context& c) { layout.draw(c, origin); })
                           ->converted(Image::Format::RGBA8);
    const auto filled = ImageRenderer(canvas, 1)
                            .image([&](Context& c) {
                                // Moving the origin first starts the tile at the same point as in
                                // the text drawing. The rectangle then reaches back by the same
                                // amount to cover the whole canvas.
                                c.translate(origin.x, origin.y);
                                c.setFillColor(pattern);
                                c.fillRect({-origin.x, -origin.y, canvas.width, canvas.height});
                            })
                            ->converted(Image::Format::RGBA8);
    ASSERT_EQ(drawn->pixels().size(), filled->pixels().size());
    int inside = 0, matching = 0;
    for (std::size_t i = 0; i < drawn->pixels().size(); i += 4) {
        if (drawn->pixels()[i + 3] != 255)
            continue; // glyph edges mix the tile with transparency
        ++inside;
        // Blue is the same all over the tile and proves nothing, so red and green are compared.
        // Neighbouring tile pixels differ by 16 in one of them, so a tolerance of 2 still catches
        // a shift by a single pixel.
        matching += std::abs(drawn->pixels()[i] - filled->pixels()[i]) <= 2 &&
                    std::abs(drawn->pixels()[i + 1] - filled->pixels()[i + 1]) <= 2;
    }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(matching, inside);
}

// A colour emoji in pattern-filled text keeps its own colours: the pattern paints the other glyphs only.
TEST(TextLayout, PatternTextKeepsTheColoursOfAnEmoji) {
    const auto blue = Image::fromPixels(
        Image::Format::RGBA8, 2, 2,
        std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255});
    ASSERT_TRUE(blue);
    TextAttributes a;
    a.font = Font::systemFont(48);
    a.foregroundColor = Color::pattern(blue);
    const auto drawn = ImageRenderer({200, 80}, 1)
                           .image([&](Context& c) {
                               // The four bytes after the "W" are the UTF-8 form of U+1F600. One
                               // letter and one emoji in the same run make the drawing switch
                               // between pattern and own colours within it.
                               TextLayout(AttributedString("W\xF0\x9F\x98\x80", a)).draw(c, {5, 5});
                           })
                           ->converted(Image::Format::RGBA8);
    int patterned = 0, coloured = 0;
    for (std::size_t i = 0; i < drawn->pixels().size(); i += 4) {
        const auto* p = drawn->pixels().data() + i;
        // Edge pixels are skipped because their colours are mixed with transparency and would blur
        // the line between the two counts.
        if (p[3] < 250)
            continue;
        patterned += p[0] < 10 && p[1] < 10 && p[2] > 245;
        coloured += p[0] > 150 && p[1] > 100 && p[2] < 100; // the face's yellow
    }
    EXPECT_GT(patterned, 200);
    EXPECT_GT(coloured, 200);
}

// A shadowed text's group covers only its glyphs' ink: whatever reaches past the glyph boxes (a slant,
// a wide mitred outline, decorations, a colour emoji, a turned and scaled user space) must still be
// in it. The reference draws the same text into a layer that casts the shadow, whose group covers
// the whole clip: the bytes must match.
TEST(TextLayout, ShadowedTextGivesTheBytesOfAShadowedLayer) {
    struct Case {
        const char* name;
        // Runs after the clip and the translation and before the shadow is set, so a case can
        // change the attributes, the drawing mode or the user space for both drawings alike.
        std::function<void(TextAttributes&, Context&)> set;
    };
    const Case cases[] = {
        {"plain", [](TextAttributes&, Context&) {}},
        {"slanted", [](TextAttributes& a, Context&) { a.font = a.font->withSkew(0.45); }},
        {"mitred outline",
         [](TextAttributes&, Context& c) {
             c.setTextDrawingMode(TextDrawingMode::Stroke);
             c.setLineJoin(LineJoin::Miter);
             // Lets sharp corners run to long points: with a width of 9 and a limit of 10, a tip
             // may reach 10 * 9 / 2 = 45 units from the outline, far outside the glyph's box.
             c.setMiterLimit(10);
             c.setLineWidth(9);
         }},
        {"outline by attribute", [](TextAttributes& a, Context&) { a.strokeWidth = -20; }},
        {"underlined and struck",
         [](TextAttributes& a, Context&) {
             a.underline = true;
             a.strikethrough = true;
         }},
        {"turned and scaled",
         [](TextAttributes&, Context& c) {
             c.rotate(0.6);
             c.scale(1.7, 0.8);
         }},
    };
    for (const bool byAttribute : {false, true})
        for (const auto& test : cases) {
            TextAttributes a;
            a.font = Font::systemFont(36);
            a.foregroundColor = Color::rgb(0.9, 0.3, 0.1);
            // A shadow by attribute is cast run by run (a later run's shadow falls on an earlier run's
            // glyphs), so that case takes a single run to compare with the layer's one shadow.
            const std::string title = byAttribute ? "Wavy jiggle" : "Wavy jiggle \xF0\x9F\x98\x80 fjord";
            const Size offset{5, -7};
            const double blur = 6;
            const Color shadowColor = Color::rgb(0.1, 0.2, 0.8, 0.7);
            const auto drawn = [&](bool inLayer) {
                return ImageRenderer({320, 240}, 2).image([&](Context& c) {
                    c.clip(Path::roundedRect({12.5, 10.25, 300, 220}, 9));
                    c.translate(30, 60);
                    // A copy for each drawing. The lambda runs twice, and a change made by the
                    // case, such as a skew, must not carry over from the first drawing to the
                    // second.
                    TextAttributes attributes = a;
                    test.set(attributes, c);
                    // The layer is checked first, so the reference leaves the shadow out of the
                    // attributes even in the attribute round. Otherwise the text would cast one
                    // inside the layer as well.
                    if (inLayer) {
                        // Set before the layer opens, so that the finished layer casts the shadow
                        // as one shape.
                        c.setShadow(offset, blur, shadowColor);
                        c.beginTransparencyLayer();
                    } else if (byAttribute) {
                        attributes.shadow = TextShadow{offset, blur, shadowColor};
                    } else {
                        c.setShadow(offset, blur, shadowColor);
                    }
                    TextLayout(AttributedString(title, attributes), {250, TextLayout::unlimited})
                        .draw(c, {4, 3});
                    if (inLayer)
                        c.endTransparencyLayer();
                });
            };
            const auto direct = drawn(false);
            const auto layered = drawn(true);
            ASSERT_TRUE(direct && layered);
            const auto pixels = direct->pixels();
            // No tolerance here: a group cut too small loses ink or shadow at its border, possibly
            // just a few faint pixels. The form with both end iterators also fails on buffers of
            // different length.
            EXPECT_TRUE(
                std::equal(pixels.begin(), pixels.end(), layered->pixels().begin(), layered->pixels().end()))
                << test.name << (byAttribute ? ", shadow by attribute" : "");
            // Not vacuous: the text and its shadow drew.
            EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v > 0; }),
                      20000)
                << test.name;
        }
}

// Under a clip by a path, text is clipped to a box around its ink (and shadow) when no clip outline comes
// near that box. Cairo then rasterises no path clip: the pixels must be those of the same text under a
// clip that also passes it whole but crosses the box (an ellipse around the whole picture, the path
// clip at work), within 8 levels: Cairo antialiases a stroke cut by a path clip a little differently
// from one it draws unclipped (fills and shadows stay within 2); and a clip that crosses the text must
// still cut it.
TEST(TextLayout, PathClipAroundTheInkGivesThePixelsOfThePathClipAndACrossingClipStillCuts) {
    struct Case {
        const char* name;
        std::function<void(Context&)> set;
    };
    const Case cases[] = {
        {"filled", [](Context&) {}},
        {"round outline",
         [](Context& c) {
             c.setTextDrawingMode(TextDrawingMode::Stroke);
             c.setLineJoin(LineJoin::Round);
             c.setLineWidth(8);
         }},
        {"mitred outline",
         [](Context& c) {
             c.setTextDrawingMode(TextDrawingMode::Stroke);
             c.setLineJoin(LineJoin::Miter);
             c.setLineWidth(5);
         }},
        {"shadowed",
         [](Context& c) {
             c.setShadow({4, 6}, 5, Color::rgb(0.1, 0.2, 0.8, 0.7));
         }},
        {"shadowed outline in a turned space",
         [](Context& c) {
             c.rotate(0.3);
             c.setTextDrawingMode(TextDrawingMode::FillStroke);
             c.setLineWidth(4);
             c.setShadow({-3, 5}, 4, Color::rgb(0, 0, 0, 0.6));
         }},
    };
    const Size canvas{320, 200};
    // Runs less than a point inside the canvas on each side, while the text starts 40 points in
    // and 30 down, so this outline stays away from the ink.
    const Path around = Path::roundedRect({0.3, 0.6, canvas.width - 0.9, canvas.height - 1.1}, 6);
    for (const auto& test : cases) {
        const auto drawn = [&](const std::vector<Path>& clips) {
            return ImageRenderer(canvas, 2).image([&](Context& c) {
                // The clips are set before the translation and before any turn made by the case,
                // so they stay in canvas coordinates while the text moves.
                for (const Path& clip : clips)
                    c.clip(clip);
                c.translate(40, 30);
                test.set(c);
                TextAttributes a;
                a.font = Font::systemFont(30);
                a.foregroundColor = Color::rgb(0.9, 0.3, 0.1);
                TextLayout(AttributedString("Wavy jiggle fjord quip", a), {220, TextLayout::unlimited})
                    .draw(c, {0, 0});
            });
        };
        const auto boxed = drawn({around});
        // The ellipse is centred on the canvas at (160, 100) with radii of 310 and 220. At a
        // corner, (160/310)² + (100/220)² is about 0.47, below 1, so the whole canvas lies inside
        // and the added clip removes no ink.
        const auto pathClipped = drawn({around, Path::ellipse({-150, -120, 620, 440})});
        ASSERT_TRUE(boxed && pathClipped);
        const auto pixels = boxed->pixels();
        const auto reference = pathClipped->pixels();
        ASSERT_EQ(pixels.size(), reference.size());
        int largest = 0;
        // Compares each channel of each pixel, so one stray pixel is enough to fail; an average
        // would hide it.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            largest = std::max(largest, std::abs(int(pixels[i]) - int(reference[i])));
        EXPECT_LE(largest, 8) << test.name;
        EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v > 0; }), 5000)
            << test.name;

        // A clip cutting through the second line only: the first line boxed, the second cut by the path.
        const Path cutsLineTwo = Path::roundedRect({0.3, 0.6, canvas.width - 0.9, 84}, 6);
        const auto partly = drawn({cutsLineTwo});
        const auto partlyReference = drawn({cutsLineTwo, Path::ellipse({-150, -120, 620, 440})});
        ASSERT_TRUE(partly && partlyReference);
        int partlyLargest = 0, belowCut = 0;
        for (std::size_t i = 0; i < partly->pixels().size(); ++i) {
            partlyLargest = std::max(partlyLargest,
                                     std::abs(int(partly->pixels()[i]) - int(partlyReference->pixels()[i])));
            // Dividing by the bytes per row gives the pixel row. The clip ends at 0.6 + 84 = 84.6
            // points, which is row 169.2 at scale 2. Counting from row 172 leaves out the
            // antialiased edge, and nothing may be drawn from there on.
            belowCut += i / partly->bytesPerRow() >= 2 * 86 && partly->pixels()[i] != 0;
        }
        EXPECT_LE(partlyLargest, 8) << test.name;
        EXPECT_EQ(belowCut, 0) << test.name;

        // An ellipse through the middle of the text: ink inside it, none outside.
        const Rect oval{70, 40, 180, 110};
        const auto cut = drawn({around, Path::ellipse(oval)});
        ASSERT_TRUE(cut);
        int inside = 0, outside = 0;
        for (int y = 0; y < cut->pixelHeight(); ++y)
            for (int x = 0; x < cut->pixelWidth(); ++x) {
                // Takes the pixel's centre, halves it to get points at scale 2, and measures the
                // distance from the ellipse's centre in radii. Column 319 becomes 159.75, just
                // left of the centre at 160. The outline itself is where r equals 1.
                const double dx = ((x + 0.5) / 2 - oval.midX()) / (oval.width() / 2),
                             dy = ((y + 0.5) / 2 - oval.midY()) / (oval.height() / 2);
                const double r = std::sqrt(dx * dx + dy * dy);
                // Steps by the bytes per row instead of four times the width, so that padding at
                // the end of a row would not shift the lookup.
                const std::uint8_t alpha = cut->pixels()[std::size_t(y) * cut->bytesPerRow() + x * 4 + 3];
                // Pixels with r between 0.97 and 1.03 count for neither side, because the clip's
                // antialiased edge covers them in part.
                if (r < 0.97)
                    inside += alpha > 0;
                else if (r > 1.03)
                    outside += alpha > 0;
            }
        EXPECT_GT(inside, 1000) << test.name;
        EXPECT_EQ(outside, 0) << test.name;
    }
}

// Text with a shadow at an alpha below one is the shadowed text composited once at that alpha (a
// transparency layer holding both): wherever the shadow falls, whether the clip is a box, a path, or
// the shadow is moved by part of a pixel, and on a target that already holds colour.
TEST(TextLayout, ShadowedTextAtAnAlphaIsTheShadowedTextCompositedOnce) {
    struct Case {
        const char* name;
        Size offset;
        bool pathClip;
        double alpha;
    };
    const Case cases[] = {
        {"boxed, whole pixels", {4, 6}, false, 0.6},
        {"boxed, part of a pixel", {3.3, -2.7}, false, 0.45},
        {"clip by a path through the text", {-5, 4}, true, 0.7},
        {"far offset", {60, 40}, false, 0.5},
    };
    for (const auto& test : cases) {
        const auto drawn = [&](bool layered) {
            return ImageRenderer({320, 200}, 2).image([&](Context& c) {
                // Puts a translucent colour under the upper half of the canvas and leaves the rest
                // empty, so the compositing is tried on both kinds of target.
                c.setFillColor(Color::rgb(0.2, 0.7, 0.3, 0.5));
                c.fillRect({0, 0, 320, 100});
                c.clip(test.pathClip ? Path::ellipse({40, 20, 230, 120})
                                     : Path::roundedRect({2, 2, 316, 196}, 6));
                c.translate(40, 30);
                // Set before the layer opens, so in the reference it applies to the finished
                // layer. Applied to text and shadow one after the other, it would let the shadow
                // show through the letters.
                c.setAlpha(test.alpha);
                if (layered)
                    c.beginTransparencyLayer();
                // Set after the layer has opened, unlike a shadow cast by the layer itself: text
                // and shadow are both content of the layer and fade together.
                c.setShadow(test.offset, 5, Color::rgb(0.1, 0.2, 0.8, 0.8));
                TextAttributes a;
                a.font = Font::systemFont(30);
                a.foregroundColor = Color::rgb(0.9, 0.3, 0.1);
                TextLayout(AttributedString("Wavy jiggle fjord quip", a), {200, TextLayout::unlimited})
                    .draw(c, {0, 0});
                if (layered)
                    c.endTransparencyLayer();
            });
        };
        const auto once = drawn(false);
        const auto reference = drawn(true);
        ASSERT_TRUE(once && reference);
        // The layer is cut by a path clip twice (its own and the composite's): its antialiased edge
        // differs, so the ellipse's edge is left out.
        const auto onClipEdge = [&](std::size_t i) {
            // The index counts bytes: the remainder within a row divided by 4 gives the column.
            // Adding a half and dividing by 2 turns it into the pixel centre in points.
            const double x = (double(i % once->bytesPerRow() / 4) + 0.5) / 2;
            const double y = (double(i / once->bytesPerRow()) + 0.5) / 2;
            // These numbers repeat the clip ellipse {40, 20, 230, 120}: its centre is (40 + 115,
            // 20 + 60) and its radii are 115 and 60. They have to change together with the clip
            // above.
            const double r = std::hypot((x - 155) / 115, (y - 80) / 60);
            return test.pathClip && std::abs(r - 1) < 0.02;
        };
        int largest = 0, shadowed = 0;
        for (std::size_t i = 0; i < once->pixels().size(); ++i) {
            if (!onClipEdge(i))
                largest = std::max(largest, std::abs(int(once->pixels()[i]) - int(reference->pixels()[i])));
            shadowed += i % 4 == 0 && once->pixels()[i] > 60; // blue: the shadow's
        }
        EXPECT_LE(largest, 2) << test.name;
        EXPECT_GT(shadowed, 3000) << test.name;
    }
}
