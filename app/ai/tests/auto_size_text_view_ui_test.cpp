/*
 * Drives an AutoSizeTextView on a test screen and checks its text, insertion point, delegate
 * reports, height and the views around the text. The fixture pins the field to a plain view
 * controller's view and gives it a recording delegate. The tests change the text through setText,
 * appendPrompt, typing or the clear button, and then read the field back. Frames follow a change
 * only after the run loop has turned, so runTurns comes between a change and the layout checks.
 */
#include "support/SnapshotFile.h"

#include <ai/AutoSizeTextView.h>
#include <ai/AutoSizeTextViewDelegate.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/Label.h>
#include <ui/TextView.h>
#include <ui/ViewController.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

// Keeps the whole text at each report, so that a missing, doubled or early report shows as a
// different list.
class RecordingDelegate : public AutoSizeTextViewDelegate {
public:
    void autoSizeTextViewDidChange(AutoSizeTextView& view) override {
        texts.push_back(view.textView()->text());
    }
    std::vector<std::string> texts;
};

// A prompt field as the prompt pages place it: 350 wide, minimum 120 and maximum 160 high.
class AutoSizeTextViewTest : public testkit::ScreenTest {
protected:
    void SetUp() override {
        auto root = ui::make<ui::ViewController>();
        present(root);
        field = ui::make<AutoSizeTextView>();
        field->setMinHeight(120);
        field->setMaxHeight(160);
        field->setPlaceholder("Describe the picture");
        field->setDelegate(delegate);
        field->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->view()->addSubview(field);
        // The height of 50 is only a start value below the minimum: the height test reads 120
        // before it has set a text, so the field itself must have raised it.
        ui::Constraint::activate({
            field->topAnchor().constraintEqualTo(root->view()->topAnchor(), 100),
            field->leadingAnchor().constraintEqualTo(root->view()->leadingAnchor(), 20),
            field->trailingAnchor().constraintEqualTo(root->view()->trailingAnchor(), -20),
            field->heightAnchor().constraintEqualToConstant(50),
        });
        runTurns(2);
    }

    // Sets the text as the owner does (the text view reports nothing), then lays out.
    void setText(const std::string& text) {
        field->textView()->setText(text);
        field->updateViews();
        runTurns(2);
    }

    // Searches the field's own constraints for the one that holds the text view's bottom, with the
    // text view as its first item. Gives nullptr when none matches, so callers assert on it before
    // they read the constant.
    std::shared_ptr<ui::Constraint> textBottom() const {
        for (const auto& constraint : field->constraints()) {
            if (constraint->firstItem() == field->textView() &&
                constraint->firstAttribute() == ui::LayoutAttribute::Bottom)
                return constraint;
        }
        return nullptr;
    }

    std::shared_ptr<RecordingDelegate> delegate{std::make_shared<RecordingDelegate>()};
    std::shared_ptr<AutoSizeTextView> field;
};

TEST_F(AutoSizeTextViewTest, AppendPromptAddsACommaSeparatedItemOnce) {
    struct Case {
        const char* name;
        std::string text;
        // The insertion point; set while editing, or left there by an earlier edit.
        std::optional<std::size_t> caret;
        bool editing;
        std::string prompt;
        std::string result;
        // Behind everything inserted, comma included: at 3 in "cat,dog" goes ",sun", giving 3 + 4
        // = 7; at 0 in "dog" goes "sun,", giving 4.
        std::size_t caretAfter;
    };
    const std::vector<Case> cases{
        {"an item already there, blanks ignored", "cat, dog", std::nullopt, false, "dog", "cat, dog", 8},
        {"appended after a comma, no blank", "cat, dog", std::nullopt, false, "sun", "cat, dog,sun", 12},
        {"no second comma", "cat,", std::nullopt, false, "sun", "cat,sun", 7},
        {"an empty text takes the prompt alone", "", std::nullopt, false, "sun", "sun", 3},
        {"an empty prompt adds nothing", "cat", std::nullopt, false, "", "cat", 3},
        {"editing in the middle", "cat,dog", 3, true, "sun", "cat,sun,dog", 7},
        {"editing at the end", "cat", 3, true, "sun", "cat,sun", 7},
        {"editing at the start", "dog", 0, true, "sun", "sun,dog", 4},
        {"editing after a comma", "cat,", 4, true, "sun", "cat,sun", 7},
        // An earlier edit may have left the insertion point anywhere: outside editing the prompt goes
        // at the end all the same.
        {"not editing, the caret left at the start", "cat,dog", 0, false, "sun", "cat,dog,sun", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one field, so editing begun by an earlier row must end here, or a row
        // meant to run outside editing would run inside it.
        field->textView()->resignFirstResponder();
        setText(c.text);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        // Set after the text and the focus, since either may move the insertion point.
        if (c.caret)
            field->textView()->setSelectedRange({*c.caret, 0});
        // Drops whatever the preparation reported, so that the list holds the reports of
        // appendPrompt alone.
        delegate->texts.clear();

        field->appendPrompt(c.prompt);

        EXPECT_EQ(field->textView()->text(), c.result);
        EXPECT_EQ(field->textView()->selectedRange().location, c.caretAfter);
        // A prompt that is empty or already listed leaves the text as it was, and then the
        // delegate must hear nothing.
        bool changed = c.result != c.text;
        EXPECT_EQ(delegate->texts, changed ? std::vector<std::string>{c.result} : std::vector<std::string>{});
    }
}

// Goes through typing, appendPrompt and the clear button in one run; the list grows by exactly one
// entry per change, the last being the empty text.
TEST_F(AutoSizeTextViewTest, TheDelegateHearsEachChangeOnce) {
    tap(*field->textView());
    ASSERT_TRUE(field->textView()->isFirstResponder());
    type("ab");
    EXPECT_EQ(delegate->texts, (std::vector<std::string>{"a", "ab"}));

    field->appendPrompt("sun");
    EXPECT_EQ(delegate->texts, (std::vector<std::string>{"a", "ab", "ab,sun"}));

    // The clear button must be visible and laid out before a tap can reach it.
    runTurns(2);
    ASSERT_FALSE(field->clearButton()->isHidden());
    tap(*field->clearButton());
    EXPECT_EQ(delegate->texts, (std::vector<std::string>{"a", "ab", "ab,sun", ""}));
    EXPECT_EQ(field->textView()->text(), "");
}

TEST_F(AutoSizeTextViewTest, TheHeightFollowsTheTextBetweenMinimumAndMaximum) {
    auto bottom = textBottom();
    ASSERT_TRUE(bottom);
    EXPECT_DOUBLE_EQ(field->frame().height(), 120);
    EXPECT_DOUBLE_EQ(bottom->constant(), 0);

    setText("a cat on a roof");
    EXPECT_DOUBLE_EQ(field->frame().height(), 120);
    EXPECT_DOUBLE_EQ(bottom->constant(), 0);

    // Ten lines need more than 160, so the height stops at the maximum and the text view's bottom
    // moves up by the margin.
    setText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    EXPECT_DOUBLE_EQ(field->frame().height(), 160);
    EXPECT_DOUBLE_EQ(bottom->constant(), -AutoSizeTextView::kBottomMargin);
    // The text view's fitting height is below its frame: the extra lines are cut, not squeezed.
    EXPECT_DOUBLE_EQ(field->textView()->frame().height(), 160 - AutoSizeTextView::kBottomMargin);

    field->clearText();
    runTurns(2);
    EXPECT_DOUBLE_EQ(field->frame().height(), 120);
    EXPECT_DOUBLE_EQ(bottom->constant(), 0);

    // A maximum below the minimum caps a grown field, but an empty one is at the minimum.
    field->setMaxHeight(100);
    setText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    EXPECT_DOUBLE_EQ(field->frame().height(), 100);
    field->clearText();
    runTurns(2);
    EXPECT_DOUBLE_EQ(field->frame().height(), 120);
    EXPECT_DOUBLE_EQ(bottom->constant(), 0);
}

TEST_F(AutoSizeTextViewTest, PlaceholderCountAndClearButtonFollowTheCharacterCount) {
    struct Case {
        std::string text;
        // Characters as a reader sees them: the third row has 2 + 4 + 4 = 10 bytes in three code
        // points, yet counts 2. The last row is empty again, to see the views switch back.
        std::string count;
    };
    // "é" and a thumb with a skin tone are one character each.
    const std::vector<Case> cases{
        {"", "0"}, {"cat", "3"}, {"\xC3\xA9\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "2"}, {"", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setText(c.text);
        bool empty = c.count == "0";
        EXPECT_EQ(field->placeholderLabel()->isHidden(), !empty);
        EXPECT_EQ(field->numberLabel()->isHidden(), empty);
        EXPECT_EQ(field->clearButton()->isHidden(), empty);
        EXPECT_EQ(field->numberLabel()->text(), c.count);
    }
    EXPECT_EQ(field->placeholderLabel()->text(), "Describe the picture");
}

TEST_F(AutoSizeTextViewTest, ALongPlaceholderShowsBothOfItsLines) {
    const std::string hint = "Describe the background you want, e.g. a beach at sunset, and a little more";
    field->setPlaceholder(hint);
    runTurns(3);
    const auto& label = *field->placeholderLabel();
    const double width = label.bounds().width();
    ASSERT_GT(width, 0);
    // Asks for the height the whole hint needs at the width the label really got.
    const gfx::Size needed = label.sizeThatFits({width, 0});
    // If the hint fitted on one line, the check below would prove nothing about a second.
    ASSERT_GT(needed.height, label.font().lineHeight() * 1.5) << "the hint takes two lines at this width";
    // Half a point of tolerance allows for rounding in the layout.
    EXPECT_GE(label.bounds().height() + 0.5, needed.height);
}

TEST_F(AutoSizeTextViewTest, SnapshotsEmptyAndWithThreeLines) {
    // Grey behind a white field makes its outline visible in the pictures and gives the pixel
    // checks a known white.
    field->superview()->setBackgroundColor(gfx::Color::grey(0.9));
    field->setBackgroundColor(gfx::Color::white());
    runTurns(2);
    ASSERT_TRUE(snapshot(testing::snapshotFile("prompt_field_empty")));
    // Above the disc's centre, clear of its white cross.
    auto clearCenter = centerOf(*field->clearButton());
    clearCenter.y -= 5;
    EXPECT_TRUE(pixelNear(clearCenter, {255, 255, 255, 255})) << "no clear button while empty";

    setText("a cat on a roof\nat night\nwith the moon behind");
    ASSERT_TRUE(snapshot(testing::snapshotFile("prompt_field_three_lines")));
    // Three lines still fit the minimum height; the clear button's grey disc shows.
    EXPECT_DOUBLE_EQ(field->frame().height(), 120);
    // The point was taken while the field was empty; it still meets the button because the height
    // has stayed at 120.
    EXPECT_FALSE(pixelNear(clearCenter, {255, 255, 255, 255}));
}

} // namespace
} // namespace ai
