/*
 * Checks a text editor built from two layers: an invisible text view that takes the typing and a
 * render view that draws the same text in its style. Setting data or typing updates the model, the
 * render data and the placeholder, and typing also reports the new text through a callback. The
 * tests then compare the geometry of both layers, since caret and drawn letters drift apart as
 * soon as width, padding, offset or line height differ between them.
 */
#include <text/Render/TextContainerView.h>
#include <text/Render/TextKitRender.h>

#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <testkit/ScreenTest.h>

#include <ui/ScrollView.h>
#include <ui/TextView.h>
#include <ui/Window.h>

#include <gfx/TextLayout.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace text {
namespace {

class TextContainerViewTest : public testkit::ScreenTest {
protected:
    // The callback is set before any data or typing, so `changes` holds the reports from the
    // start. The container is in the window before it gets data, and being there lets it become
    // first responder later.
    std::shared_ptr<TextContainerView> makeContainer(gfx::Rect frame) {
        auto container = ui::make<TextContainerView>(frame);
        container->setTextDidChange([this](const std::string& text) { changes.push_back(text); });
        window().addSubview(container);
        runTurns();
        return container;
    }

    // The size of 28 matters to callers that check numbers: the padding they expect for it is 14.
    static TextModel model(std::string title, int alignment = 1, double fontSize = 28) {
        TextModel model;
        model.title = std::move(title);
        model.fontName = "Inter-Regular";
        model.fontSize = fontSize;
        model.align.alignment = alignment;
        return model;
    }

    // Reported texts in order, one entry for each edit. It belongs to the fixture, so containers
    // made in the same test share it.
    std::vector<std::string> changes;
};

TEST_F(TextContainerViewTest, AStoredTitleFillsOnlyAnEmptyTextView) {
    auto filled = makeContainer({20, 100, 300, 300});
    EXPECT_FALSE(filled->placeholderView()->isHidden());
    filled->setData(model("Hello"));
    EXPECT_EQ(filled->textView()->text(), "Hello");
    EXPECT_TRUE(filled->placeholderView()->isHidden());
    ASSERT_TRUE(filled->renderView()->data());
    EXPECT_EQ(filled->renderView()->data()->title, "Hello");
    // The next container takes the same frame, so this one leaves the window first.
    filled->removeFromSuperview();

    auto typed = makeContainer({20, 100, 300, 300});
    // An empty title gives the container a model to edit and leaves the text view empty for
    // typing.
    typed->setData(model(""));
    ASSERT_TRUE(typed->becomeFirstResponder());
    type("Hi");
    // Each character is reported with the whole text so far, not as a difference.
    EXPECT_EQ(changes, (std::vector<std::string>{"H", "Hi"}));
    ASSERT_TRUE(typed->data());
    EXPECT_EQ(typed->data()->title, "Hi");
    EXPECT_EQ(typed->renderView()->data()->title, "Hi");

    // A title that arrives after typing must neither overwrite the user's text nor be reported as
    // an edit.
    typed->setData(model("Other"));
    EXPECT_EQ(typed->textView()->text(), "Hi");
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(TextContainerViewTest, DeletingTheLastCharacterShowsThePlaceholderInTheCurrentStyle) {
    auto container = makeContainer({20, 100, 300, 300});
    // Size 44 and kern 3 differ from the helper's defaults, so a placeholder that ignored the
    // current style would show.
    auto styled = model("", 1, 44);
    styled.align.kern = 3;
    container->setData(styled);
    ASSERT_TRUE(container->becomeFirstResponder());
    type("A");
    EXPECT_TRUE(container->placeholderView()->isHidden());
    host().deleteBackward();
    // Deleting the last character is reported as an empty string; it is not skipped.
    EXPECT_EQ(changes, (std::vector<std::string>{"A", ""}));
    EXPECT_FALSE(container->placeholderView()->isHidden());
    EXPECT_EQ(container->data()->title, "");

    const auto& render = container->renderData();
    ASSERT_TRUE(render);
    EXPECT_EQ(render->font.pointSize(), 44);
    EXPECT_EQ(container->textView()->font(), render->font);
    const auto& placeholder = container->placeholderView();
    ASSERT_TRUE(placeholder->attributedText());
    EXPECT_EQ(placeholder->attributedText()->string(),
              foundation::LanguageUtil::stringWithKey("type_something"));
    EXPECT_EQ(placeholder->textColor(), foundation::ColorUtilities::fromHex("#C0C0C0"));
    // Looks at the runs as they are drawn, because font and kern have to reach the text itself and
    // not just the label's properties.
    const auto drawn = placeholder->effectiveText();
    ASSERT_FALSE(drawn.runs().empty());
    EXPECT_EQ(drawn.runs().front().attributes.font, render->font);
    EXPECT_EQ(drawn.runs().front().attributes.kern, 3);
}

TEST_F(TextContainerViewTest, OnlyAChangedFrameRunsALayoutUpdate) {
    auto container = makeContainer({20, 100, 300, 300});
    container->setData(model("Hello"));
    container->layoutIfNeeded();
    const gfx::Rect laidOut = container->textView()->bounds();

    // A stray size on the text view survives a layout pass with the same frame...
    container->textView()->setBounds({0, 0, 5, 5});
    // Without this call layoutIfNeeded() would have nothing to do, and the check below would pass
    // without a layout pass.
    container->setNeedsLayout();
    container->layoutIfNeeded();
    EXPECT_EQ(container->textView()->bounds(), (gfx::Rect{0, 0, 5, 5}));

    // ...and a new frame lays the preview out again.
    container->setFrame({20, 100, 320, 260});
    container->layoutIfNeeded();
    // preFrame holds the frame of the last update, the value a later pass can be measured against.
    EXPECT_EQ(container->preFrame(), (gfx::Rect{20, 100, 320, 260}));
    EXPECT_FALSE(container->isLayouting());
    // "Hello" fits in both frames, so its size comes back as it was before the stray one, while
    // the centre moves to half of 320 by 260.
    EXPECT_EQ(container->textView()->bounds(), laidOut);
    EXPECT_EQ(container->textView()->center(), (gfx::Point{160, 130}));
    EXPECT_EQ(container->textView()->textAlignment(), gfx::TextAlignment::Center);
}

TEST_F(TextContainerViewTest, AlignmentPutsTheTextAgainstItsSide) {
    const double width = 300;
    const struct {
        int alignment;
        gfx::TextAlignment textAlignment;
    } cases[] = {
        {0, gfx::TextAlignment::Left}, {1, gfx::TextAlignment::Center}, {2, gfx::TextAlignment::Right}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto container = makeContainer({20, 100, width, 300});
        container->setData(model("Hi", c.alignment));
        // The text view is only as wide as its content, which is why alignment has to move it
        // sideways.
        const double cw = container->textView()->bounds().width();
        ASSERT_GT(cw, 0);
        // Keeps the three cases apart: for content as wide as the container, all three centres
        // would be the same point.
        ASSERT_LT(cw, width / 2);
        // With a content width of 60, for example, the centre is at 30 for left, 270 for right and
        // 150 for centred text.
        const double want = c.alignment == 0 ? cw / 2 : c.alignment == 2 ? width - cw / 2 : width / 2;
        EXPECT_DOUBLE_EQ(container->textView()->center().x, want);
        EXPECT_DOUBLE_EQ(container->textView()->center().y, 150);
        EXPECT_EQ(container->textView()->textAlignment(), c.textAlignment);
        EXPECT_EQ(container->scrollView()->center(), container->textView()->center());
        // The drawing stays at the origin for each alignment and is as wide as the text view; its
        // height comes from the measured text.
        EXPECT_EQ(container->renderView()->frame(),
                  (gfx::Rect{0, 0, cw, container->renderData()->bounds.height()}));
        // Clears the window for the next alignment, which uses the same frame.
        container->removeFromSuperview();
    }
}

TEST_F(TextContainerViewTest, MeasuresTheWrappingWidthInsideThePadding) {
    auto container = makeContainer({20, 100, 200, 400});
    container->setData(model("The quick brown fox jumps over the lazy dog"));
    const auto& render = container->renderData();
    ASSERT_TRUE(render);
    // Half of the 28-point font size, applied on each side.
    EXPECT_EQ(render->padding, 14);
    // The text wraps, so its widest line takes up most of the 200 points.
    const double contentWidth = container->textView()->bounds().width();
    EXPECT_LE(contentWidth, 200);
    EXPECT_GT(contentWidth, 150);
    ASSERT_TRUE(container->data()->editTextMaxWidth);
    // The stored width excludes the padding on both sides, 2 * 14 = 28: a content width of 190
    // would give 162.
    EXPECT_EQ(*container->data()->editTextMaxWidth, contentWidth - 28);
    EXPECT_EQ(render->bounds.width(), contentWidth);
    ASSERT_TRUE(container->renderView()->layout());
    // The drawing has to wrap at the very width that was measured, or its line breaks would differ
    // from the typed text.
    EXPECT_EQ(container->renderView()->layout()->limit().width, contentWidth - 28);
    EXPECT_GT(container->renderView()->layout()->lineCount(), 1);
}

TEST_F(TextContainerViewTest, ATallTextScrollsAndTheDrawingFollows) {
    auto container = makeContainer({20, 100, 200, 120});
    container->setData(model(""));
    ASSERT_TRUE(container->becomeFirstResponder());
    // Typed, not set as data, so that the caret ends up below the visible part and the text view
    // has to scroll.
    type("one two three four five six seven eight nine ten");
    const auto& textView = container->textView();
    // The text view stops growing at the container's 120 points, while the measured text goes on
    // beyond them.
    EXPECT_EQ(textView->bounds().height(), 120);
    EXPECT_GT(container->renderData()->bounds.height(), 120);
    EXPECT_GT(textView->contentOffset().y, 0);
    EXPECT_EQ(container->scrollView()->contentOffset(), textView->contentOffset());

    // An offset set directly, without typing, must reach the drawing's scroll view as well.
    textView->setContentOffset({0, 10});
    EXPECT_EQ(container->scrollView()->contentOffset(), (gfx::Point{0, 10}));
}

// The invisible typed text and the drawn text are laid out alike: every caret position of the text view
// falls on the same line and within a point of the drawing's, whatever the alignment.
TEST_F(TextContainerViewTest, TypedAndDrawnTextShareOneLayout) {
    // The line break gives two lines; the third one required below proves that the text also wraps
    // by itself.
    const std::string text = "Kerning wraps the same\nway in both views";
    for (int alignment : {0, 1, 2}) {
        SCOPED_TRACE(alignment);
        auto container = makeContainer({20, 100, 260, 500});
        auto styled = model("", alignment, 26);
        // Extra kern and a fixed line height are settings that one layer could miss, and the error
        // would add up along the text.
        styled.align.kern = 5;
        styled.align.lineHeight = 40;
        container->setData(styled);
        ASSERT_TRUE(container->becomeFirstResponder());
        type(text);
        container->layoutIfNeeded();

        const auto& textView = container->textView();
        const auto& renderView = container->renderView();
        ASSERT_TRUE(renderView->layout());
        const auto& layout = *renderView->layout();
        ASSERT_GE(layout.lineCount(), 3);
        const double padding = container->renderData()->padding;
        // Runs up to and including size(), since there is also a caret position after the last
        // character.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            SCOPED_TRACE(i);
            // Brings the caret into the render view's coordinates. The layout knows nothing of the
            // padding, so it is added to the drawn position below.
            const gfx::Rect typed = textView->convert(textView->caretRect(i), renderView.get());
            const gfx::Rect drawn = layout.caretRect(i);
            EXPECT_NEAR(typed.x(), drawn.x() + padding, 1);
            // The tolerance is half the line height of 40: a caret on a neighbouring line would be
            // about 40 away and fail.
            EXPECT_NEAR(typed.midY(), drawn.midY() + padding, 20);
        }
        // Ties the last caret to the line's measured right edge, a check that does not rely on the
        // layout's own caret positions.
        const gfx::Rect lastLine = layout.lineRects().back();
        const gfx::Rect caret = textView->convert(textView->caretRect(text.size()), renderView.get());
        EXPECT_NEAR(caret.x(), lastLine.maxX() + padding, 1);
        container->removeFromSuperview();
        changes.clear();
    }
}

} // namespace
} // namespace text
