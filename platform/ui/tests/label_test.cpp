/*
 * Checks a label's measuring, styling, shrinking, truncation record and drawing. The measuring
 * tests compare the label's answer with a text layout built from the same text. The drawing tests
 * take a snapshot and reduce it to the bounding box of its visible pixels. What the label knows
 * about truncation comes from drawing, so those tests take a new snapshot after changing the text
 * or the frame.
 */
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/Label.h>

#include <gfx/Context.h>
#include <gfx/TextLayout.h>

#include <cmath>
#include <optional>

using namespace testkit;

namespace {

const std::string longText = "The quick brown fox jumps over the lazy dog and keeps running far away";

// Bounding box (pixels) of everything not transparent.
struct Ink {
    // Starts inverted, with the minimum above any real coordinate and the maximum at -1, so the
    // first pixel found sets all four edges. A maxX still at -1 means that nothing was found.
    int minX{1 << 30}, minY{1 << 30}, maxX{-1}, maxY{-1};
    bool any() const { return maxX >= 0; }
    // Both edges are inclusive, hence the + 1: rows 3 to 7 are 5 high. Without any ink the result
    // is negative.
    int height() const { return maxY - minY + 1; }
};

Ink inkOf(const gfx::Image& image) {
    auto drawable = image.drawable();
    Ink ink;
    for (int y = 0; y < drawable->pixelHeight(); ++y) {
        const std::uint8_t* row = drawable->row(y);
        for (int x = 0; x < drawable->pixelWidth(); ++x) {
            // The fourth byte of a pixel is its alpha. Values up to 40 are ignored, so faint glyph
            // edges do not widen the box.
            if (row[4 * x + 3] > 40) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

// Draws its text inset by fixed margins, as labels with padding do.
class InsetLabel : public ui::Label {
public:
    using Label::Label;
    gfx::EdgeInsets contentInset;
    // Empty until the label has drawn, then the rectangle that was passed on to the base class.
    std::optional<gfx::Rect> lastRect;

protected:
    void drawText(gfx::Context& context, const gfx::Rect& rect) override {
        lastRect = rect.inset(contentInset);
        Label::drawText(context, *lastRect);
    }
};

// Does not call the base class, so no text is drawn.
class SilentLabel : public ui::Label {
public:
    using Label::Label;

protected:
    void drawText(gfx::Context&, const gfx::Rect&) override {}
};

} // namespace

class LabelTest : public UiTest {};

TEST_F(LabelTest, FitsAWidthWithALineLimit) {
    auto label = ui::make<ui::Label>();
    label->setText(longText);
    label->setFont(gfx::Font::systemFont(17));
    const double lineHeight = label->font().lineHeight();

    // Unlimited width: one line as wide as the text.
    label->setNumberOfLines(0);
    gfx::Size oneLine = label->sizeThatFits({0, 0});
    EXPECT_NEAR(oneLine.height, lineHeight, 1.0);
    EXPECT_GT(oneLine.width, 300);

    struct Case {
        int lines;
        double width;
    };
    for (Case c : {Case{0, 120}, Case{2, 120}, Case{1, 120}, Case{3, 200}}) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines in " << c.width);
        label->setNumberOfLines(c.lines);
        gfx::Size fit = label->sizeThatFits({c.width, 1000});
        // The reference layout uses effectiveText, which carries the label's font, and the same
        // line limit, but no height limit.
        gfx::TextLayout layout(label->effectiveText(), {c.width, gfx::TextLayout::unlimited}, c.lines);
        // A limit of 0 means as many lines as the text needs; otherwise the limit is an upper
        // bound.
        const int expectedLines = c.lines == 0 ? layout.lineCount() : std::min(c.lines, layout.lineCount());
        EXPECT_LE(fit.width, c.width);
        // The tolerance grows with the lines, one point for each and one more: 3 points for two
        // lines.
        EXPECT_NEAR(fit.height, expectedLines * lineHeight, expectedLines + 1.0);
        EXPECT_EQ(fit.width, std::ceil(fit.width)); // whole points
    }
    // Without a line limit the long text needs several lines at 120 points.
    label->setNumberOfLines(0);
    EXPECT_GT(label->sizeThatFits({120, 0}).height, 3 * lineHeight);
    // The line limit is 0 again, as it was when oneLine was measured, so the two sizes must be
    // equal.
    EXPECT_EQ(label->intrinsicContentSize(), oneLine);

    label->setText("");
    // Empty text takes no room at all, not the height of one line.
    EXPECT_EQ(label->sizeThatFits({120, 0}), (gfx::Size{0, 0}));
}

TEST_F(LabelTest, AttributedTextAndPlainTextReplaceEachOther) {
    auto label = ui::make<ui::Label>();
    gfx::TextAttributes red;
    red.foregroundColor = gfx::Color::rgb(1, 0, 0);
    gfx::AttributedString text("ab", red);
    // The second run sets no attributes. Index 0 below falls in the red "ab", index 2 at the start
    // of "cd".
    text.append("cd", {});
    label->setAttributedText(text);
    EXPECT_EQ(label->text(), "abcd");
    // Runs without a font or colour take the label's; set ones stay.
    auto effective = label->effectiveText();
    EXPECT_EQ(effective.attributesAt(0).foregroundColor, gfx::Color::rgb(1, 0, 0));
    EXPECT_EQ(effective.attributesAt(2).font, label->font());

    // Styling the label restyles the whole attributed text.
    label->setTextColor(gfx::Color::rgb(0, 0, 1));
    // Unlike effectiveText, which only fills gaps, setting the colour overwrites the red that the
    // run had of its own.
    EXPECT_EQ(label->attributedText()->attributesAt(0).foregroundColor, gfx::Color::rgb(0, 0, 1));

    label->setText("plain");
    EXPECT_FALSE(label->attributedText());
    EXPECT_EQ(label->text(), "plain");
}

TEST_F(LabelTest, ShrinksToFitItsWidthOnlyWhenAsked) {
    // The labels differ only in the shrink flag, so a difference in their ink comes from
    // shrinking.
    auto make = [](bool adjusts) {
        auto label = ui::make<ui::Label>(gfx::Rect{0, 0, 120, 40});
        label->setText("Shrinking headline");
        label->setFont(gfx::Font::systemFont(30));
        label->setTextColor(gfx::Color::black());
        label->setAdjustsFontSizeToFitWidth(adjusts);
        label->setMinimumScaleFactor(0.2);
        return label;
    };
    auto shrunk = make(true);
    auto plain = make(false);
    // Guards the comparison: if the text fitted at 30 points, both labels would look the same.
    ASSERT_GT(gfx::TextLayout::measure(shrunk->effectiveText()).width, 120); // needs shrinking

    // At scale 2 the 120 × 40 label is 240 × 80 pixels. The width bound below is therefore 192
    // pixels and the vertical centre is 40.
    Ink shrunkInk = inkOf(*shrunk->snapshot(2));
    Ink plainInk = inkOf(*plain->snapshot(2));
    ASSERT_TRUE(shrunkInk.any());
    ASSERT_TRUE(plainInk.any());
    // Smaller glyphs, still spanning most of the width (not an ellipsis).
    EXPECT_LT(shrunkInk.height(), plainInk.height() * 0.8);
    EXPECT_GT(shrunkInk.maxX - shrunkInk.minX, 2 * 120 * 0.8);
    // Vertically centred.
    EXPECT_NEAR((shrunkInk.minY + shrunkInk.maxY) / 2.0, 40.0, 8.0);

    // A scale floor above what is needed leaves the text truncated at that size.
    auto floored = make(true);
    // At 0.9 the 30-point font may shrink to 27 points at most, so the glyphs stay above the 80
    // percent that the shrunken label went under.
    floored->setMinimumScaleFactor(0.9);
    EXPECT_GT(inkOf(*floored->snapshot(2)).height(), plainInk.height() * 0.8);
}

// The label records whether its last drawing showed the whole text, after shrinking: what a reader saw.
TEST_F(LabelTest, KnowsWhetherItsLastDrawingCutTheTextShort) {
    struct Case {
        const char* name;
        const char* text;
        double width;
        int lines;
        gfx::LineBreakMode mode;
        double minimumScale; // 0: no shrinking
        bool truncated;
    };
    constexpr auto tail = gfx::LineBreakMode::TruncateTail;
    // In the last two cases the 15-point font may go down to 7.5 points with a floor of 0.5, which
    // is enough for a width of 60, but only to 14.25 with a floor of 0.95, which is not enough for
    // 50.
    const Case cases[] = {
        {"fits", "SAVE", 120, 1, tail, 0, false},
        {"ellipsised at the end", "SPEICHERN", 50, 1, tail, 0, true},
        {"ellipsised in the middle", "SPEICHERN", 50, 1, gfx::LineBreakMode::TruncateMiddle, 0, true},
        {"clipped", "SPEICHERN", 50, 1, gfx::LineBreakMode::Clip, 0, true},
        {"wraps within its lines", "Save and share", 80, 2, gfx::LineBreakMode::WordWrap, 0, false},
        {"wraps past its lines", "Save it and share it with friends", 80, 2, gfx::LineBreakMode::WordWrap, 0,
         true},
        {"shrinks until it fits", "SPEICHERN", 60, 1, tail, 0.5, false},
        {"stops shrinking before it fits", "SPEICHERN", 50, 1, tail, 0.95, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = ui::make<ui::Label>(gfx::Rect{0, 0, c.width, 60});
        label->setFont(gfx::Font::systemFont(15));
        label->setText(c.text);
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(c.mode);
        label->setAdjustsFontSizeToFitWidth(c.minimumScale > 0);
        label->setMinimumScaleFactor(c.minimumScale);
        // Even a label that is bound to be cut short reports false here, because the flag is a
        // result of drawing and not a forecast from text and width.
        EXPECT_FALSE(label->isTruncated()) << "nothing drawn yet";
        // The picture is not needed; the snapshot is taken to make the label draw.
        label->snapshot(2);
        EXPECT_EQ(label->isTruncated(), c.truncated);
    }

    // The record follows the text that was drawn last, both ways.
    auto label = ui::make<ui::Label>(gfx::Rect{0, 0, 50, 30});
    label->setText("SPEICHERN");
    label->snapshot(1);
    ASSERT_TRUE(label->isTruncated());
    label->setText("OK");
    label->snapshot(1);
    EXPECT_FALSE(label->isTruncated());
    label->setFrame({0, 0, 20, 30});
    label->setText("SPEICHERN");
    label->snapshot(1);
    EXPECT_TRUE(label->isTruncated());
}

TEST_F(LabelTest, ALabelLowerThanItsLineStillShowsIt) {
    // 12-point text needs a little more than 14 points of line height.
    auto label = ui::make<ui::Label>(gfx::Rect{0, 0, 60, 14});
    label->setText("25");
    label->setFont(gfx::Font::systemFont(12));
    label->setTextColor(gfx::Color::black());
    // Makes sure the label really is too low for its line, or the test would show nothing.
    ASSERT_GT(gfx::TextLayout::measure(label->effectiveText()).height, 14);
    Ink ink = inkOf(*label->snapshot(2));
    ASSERT_TRUE(ink.any());
    // The label is 28 pixels high at scale 2, so its middle is at 14. The tolerance allows for
    // digits that do not sit exactly in the middle of the line.
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 14.0, 4.0);
}

TEST_F(LabelTest, DrawTextOverrideIsWhatRenders) {
    auto inset = ui::make<InsetLabel>(gfx::Rect{0, 0, 200, 60});
    // The insets are top, left, bottom and right. From 200 × 60 they leave 200 - 50 - 5 = 145 by
    // 60 - 10 - 10 = 40, starting at (50, 10). At scale 1 the ink can be compared with those
    // points directly.
    inset->contentInset = {10, 50, 10, 5};
    inset->setText("Hi");
    inset->setTextColor(gfx::Color::black());
    Ink ink = inkOf(*inset->snapshot(1));
    ASSERT_TRUE(ink.any());
    ASSERT_TRUE(inset->lastRect);
    EXPECT_EQ(*inset->lastRect, (gfx::Rect{50, 10, 145, 40}));
    EXPECT_GE(ink.minX, 50);

    auto silent = ui::make<SilentLabel>(gfx::Rect{0, 0, 200, 60});
    silent->setText("Hi");
    EXPECT_FALSE(inkOf(*silent->snapshot(1)).any());
}

TEST_F(LabelTest, DefaultColourFollowsTheAppearance) {
    auto label = ui::make<ui::Label>(gfx::Rect{0, 0, 60, 30});
    label->setText("MM");
    label->setFont(gfx::Font::boldSystemFont(24));
    // The style is overridden on the window, so the label has to be inside it to pick up the
    // change.
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 100, 100}, 1.0);
    window->addSubview(label);
    // Looks only at nearly opaque pixels, since blended glyph edges say little about the text
    // colour. Red alone serves as brightness because black and white have equal channels.
    auto darkest = [&] {
        auto image = label->snapshot(1);
        int best = 255;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) {
                Pixel p = pixelAt(*image, x, y);
                if (p.a > 200)
                    best = std::min(best, p.r);
            }
        return best;
    };
    EXPECT_LT(darkest(), 40);
    window->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_GT(darkest(), 215); // white text: even the darkest opaque pixel is light
}
