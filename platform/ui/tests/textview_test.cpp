/*
 * Drives a text view in a window the way a user would, with taps, key commands and inserted text,
 * and checks text, selection, caret, delegate calls, measured sizes and drawn pixels. The fixture
 * builds a fresh window, view and recording delegate for each test. Text and keys are sent to the
 * window and reach the view once it is first responder, so tests tap it or call
 * becomeFirstResponder() before typing. Clock-driven effects such as the caret blink need
 * advance(), and tests call turn() before they read layout or pixels.
 */
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/Constraint.h>
#include <ui/KeyboardNotifications.h>
#include <ui/TextView.h>
#include <ui/TextViewDelegate.h>
#include <ui/Window.h>

#include <core/NotificationCenter.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace testkit;

namespace {

// Records what the view tells its delegate; refuses replacements equal to
// `refuse` and ending editing while `allowEnd` is false.
class Recorder : public ui::TextViewDelegate {
public:
    // Callback names in the order they arrive. Several tests compare the whole log, so a new
    // push_back in any callback changes their expected lists.
    std::vector<std::string> calls;
    // Every proposed replacement, refused ones included, because it is stored before the answer is
    // given. These entries stay out of `calls`, so a refused edit leaves that log empty.
    std::vector<std::pair<ui::TextRange, std::string>> offered;
    // Compared with the whole replacement, not searched for within it. An empty string therefore
    // refuses deletions, which are offered as a replacement by nothing.
    std::string refuse{"#"};
    bool allowBegin{true};
    bool allowEnd{true};
    int scrolls{0};

    bool textViewShouldBeginEditing(ui::TextView&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textViewDidBeginEditing(ui::TextView&) override { calls.push_back("didBegin"); }
    bool textViewShouldEndEditing(ui::TextView&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textViewDidEndEditing(ui::TextView&) override { calls.push_back("didEnd"); }
    bool textViewShouldChangeTextIn(ui::TextView&, ui::TextRange range,
                                    std::string_view replacement) override {
        offered.emplace_back(range, std::string(replacement));
        return replacement != refuse;
    }
    // The text is read during the callback, so the entry shows what the view already holds when it
    // reports the change: typing "h" into an empty view logs "didChange:h".
    void textViewDidChange(ui::TextView& view) override { calls.push_back("didChange:" + view.text()); }
    void textViewDidChangeSelection(ui::TextView&) override { calls.push_back("didChangeSelection"); }
    void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }

    // Gives the text after each reported edit, oldest first. The colon in the prefix keeps
    // "didChangeSelection" out, and 10 is the length of "didChange:", so substr leaves just the
    // text, which may be empty.
    std::vector<std::string> changes() const {
        std::vector<std::string> result;
        for (const auto& call : calls)
            if (call.starts_with("didChange:"))
                result.push_back(call.substr(10));
        return result;
    }
    long count(std::string_view call) const { return std::count(calls.begin(), calls.end(), call); }
};

// Shared by the fixture and by the tests that compare measured heights with bodyFont.lineHeight().
// Tests that need another size set it on their own view, so this value stays the same throughout.
const gfx::Font bodyFont = gfx::Font::systemFont(17);

} // namespace

class TextViewTest : public UiTest {
protected:
    // The base set-up has to come first, since the window and view are built on it. The view is
    // left in the window but not first responder, and nothing is logged so far, so a test that
    // compares the full `calls` list starts from an empty one.
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        window->makeKeyAndVisible();
        view = ui::make<ui::TextView>(gfx::Rect{20, 100, 300, 200});
        view->setFont(bodyFont);
        delegate = std::make_shared<Recorder>();
        view->setDelegate(delegate);
        window->addSubview(view);
        turn();
    }

    // Sends one insertText per char, so typing "helo" gives four offers and four change reports,
    // whereas a direct insertText("ipp") gives one. It splits by byte: pass ASCII here, as a
    // multi-byte character would arrive in pieces.
    void type(std::string_view text) {
        for (char c : text)
            window->insertText(std::string(1, c));
        turn();
    }
    // A tap at a point of the view's own (content) space.
    void tapInView(gfx::Point p) {
        // Converting to nullptr gives window coordinates, which is what the fingers work in.
        // Unscrolled in its starting frame at (20, 100), the view's point (50, 20) becomes (70,
        // 120). Once scrolled, p must include the content offset.
        gfx::Point at = view->convert(p, nullptr);
        Fingers fingers(*window);
        // Each tap gets a new touch number, and the same number is used for down and up so that
        // the two belong to one touch. The finger rests for 0.05 seconds in between, which keeps
        // it a short tap.
        fingers.down(++touchId, at);
        advance(0.05);
        fingers.up(touchId, at);
        turn();
    }
    // Measured from the caret at index 0, so it follows whatever font the view has now. Tests that
    // change the font must read it afterwards.
    double lineHeight() const { return view->caretRect(0).height(); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TextView> view;
    std::shared_ptr<Recorder> delegate;
    std::int64_t touchId{0};
};

TEST_F(TextViewTest, TypingInsertsAtTheCursorReplacesTheSelectionAndKeepsLineBreaks) {
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->isEditing());
    type("helo");
    // The caret steps from 4 back to 3, so the "l" lands between "hel" and "o" and the caret ends
    // at 4.
    window->sendKeyCommand(ui::KeyCommand::Left);
    type("l");
    EXPECT_EQ(view->text(), "hello");
    EXPECT_EQ(view->selectedRange(), (ui::TextRange{4, 0}));

    // A range is a location and a length: {1, 3} covers "ell", and replacing it turns "h" + "ell"
    // + "o" into "h" + "ipp" + "o".
    view->setSelectedRange({1, 3});
    window->insertText("ipp"); // a paste
    EXPECT_EQ(view->text(), "hippo");

    // Return is a line break in the text, as is a host's "\r" or "\r\n".
    view->setSelectedRange({2, 0});
    window->insertText("\n");
    EXPECT_EQ(view->text(), "hi\nppo");
    EXPECT_EQ(view->selectedRange(), (ui::TextRange{3, 0}));
    // A lone "\r" and the pair "\r\n" each become one "\n". After "hi\n" the first adds an empty
    // line, then "x\ny" goes in front of "ppo", giving "hi\n\nx\nyppo".
    window->insertText("\r");
    window->insertText("x\r\ny");
    EXPECT_EQ(view->text(), "hi\n\nx\nyppo");

    // One report per insertion, however long the inserted text: four for "helo", then one each for
    // the "l", the paste and the three later inserts.
    EXPECT_EQ(delegate->changes(), (std::vector<std::string>{"h", "he", "hel", "helo", "hello", "hippo",
                                                             "hi\nppo", "hi\n\nppo", "hi\n\nx\nyppo"}));
    // Offers are counted from 0, and typing "helo" made numbers 0 to 3. Number 4 is the "l" at the
    // caret, 5 the paste over three characters, 6 the line break with nothing selected.
    EXPECT_EQ(delegate->offered[4], (std::pair{ui::TextRange{3, 0}, std::string("l")}));
    EXPECT_EQ(delegate->offered[5], (std::pair{ui::TextRange{1, 3}, std::string("ipp")}));
    EXPECT_EQ(delegate->offered[6], (std::pair{ui::TextRange{2, 0}, std::string("\n")}));
}

TEST_F(TextViewTest, BackspaceRemovesWholeCharacters) {
    struct Case {
        std::string text;
        std::string left;
    } cases[] = {
        {"ab\nc", "ab\n"},
        {"ab\n", "ab"},
        {"caf\xC3\xA9", "caf"},                       // two-byte é
        {"e\xCC\x81", ""},                            // e + combining acute
        {"ok\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "ok"}, // thumbs up + skin tone
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", ""},     // a flag
        {"", ""},
    };
    // Deleting backward acts on the view being edited, and each case relies on setText leaving the
    // caret at the end. What remains is plain ASCII in every case, so left.size() is its length in
    // characters as well as in bytes.
    ASSERT_TRUE(view->becomeFirstResponder());
    for (const auto& c : cases) {
        view->setText(c.text);
        window->deleteBackward();
        EXPECT_EQ(view->text(), c.left) << c.text;
        EXPECT_EQ(view->selectedRange(), (ui::TextRange{c.left.size(), 0})) << c.text;
    }
    view->setText("one\ntwo");
    // {2, 3} covers "e\nt", line break included. With a selection, deleting removes exactly that
    // range and no character before it: "on" + "wo" remains and the caret sits at 2.
    view->setSelectedRange({2, 3});
    window->deleteBackward();
    EXPECT_EQ(view->text(), "onwo");
    EXPECT_EQ(view->selectedRange(), (ui::TextRange{2, 0}));
}

TEST_F(TextViewTest, RefusedChangesLeaveTextAndSelectionAlone) {
    ASSERT_TRUE(view->becomeFirstResponder());
    view->setText("abc");
    view->setSelectedRange({1, 1});
    // Becoming first responder has already logged its own calls. They are dropped here so that the
    // final check for an empty log speaks for the refused edits alone.
    delegate->calls.clear();
    // In each case `refuse` equals the replacement that `act` will offer. For deleteBackward that
    // is the empty string.
    struct Case {
        std::string refuse;
        std::function<void()> act;
    } cases[] = {
        {"#", [&] { window->insertText("#"); }},
        {"\n", [&] { window->insertText("\n"); }},
        {"", [&] { window->deleteBackward(); }},
    };
    for (const auto& c : cases) {
        delegate->refuse = c.refuse;
        c.act();
        EXPECT_EQ(view->text(), "abc") << c.refuse;
        EXPECT_EQ(view->selectedRange(), (ui::TextRange{1, 1})) << c.refuse;
    }
    // The last case was the deletion: it was offered as the selected "b", range {1, 1}, replaced
    // by nothing, and then turned down.
    EXPECT_EQ(delegate->offered.back(), (std::pair{ui::TextRange{1, 1}, std::string()}));
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(TextViewTest, ChangesAreReportedForUserEditsOnly) {
    ASSERT_TRUE(view->becomeFirstResponder());
    delegate->calls.clear();
    view->setText("set in code");
    view->setAttributedText(gfx::AttributedString("attributed"));
    // Selects "att" for the typing below: "A" replaces it and leaves "Aributed". Selecting from
    // code is silent, just like the two text setters above.
    view->setSelectedRange({0, 3});
    EXPECT_TRUE(delegate->calls.empty());

    type("A");
    window->sendKeyCommand(ui::KeyCommand::End);
    // The edit reports its new selection before the new text. The last entry comes from the End
    // key, which moves the caret from 1 to 8 without touching the text.
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"didChangeSelection", "didChange:Aributed", "didChangeSelection"}));
}

TEST_F(TextViewTest, EditingFollowsTheDelegateAndEndsWhenTheViewLeaves) {
    delegate->allowBegin = false;
    tapInView({50, 20});
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(window->isKeyboardVisible());

    delegate->allowBegin = true;
    tapInView({50, 20});
    ASSERT_TRUE(view->isEditing());
    delegate->allowEnd = false;
    EXPECT_FALSE(view->resignFirstResponder());
    EXPECT_TRUE(view->isEditing());
    delegate->allowEnd = true;
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(view->isEditing());

    // Leaving the window ends editing without asking.
    ASSERT_TRUE(view->becomeFirstResponder());
    delegate->allowEnd = false;
    // The fixture still holds the view, so its state can be read after it has left the window.
    // With allowEnd false, the refusal would show here if the view asked first.
    view->removeFromSuperview();
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(window->isKeyboardVisible());
    // Traced by step: the refused tap logs one shouldBegin; the accepted tap logs shouldBegin,
    // didBegin and a selection change; the refused resign logs shouldEnd; the accepted one
    // shouldEnd and didEnd. Starting from code adds shouldBegin and didBegin without a selection
    // change, and removal adds a bare didEnd.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin",
                                                         "didChangeSelection", "shouldEnd", "shouldEnd",
                                                         "didEnd", "shouldBegin", "didBegin", "didEnd"}));
}

TEST_F(TextViewTest, BecomingFirstResponderBringsTheKeyboardUnlessReadOnly) {
    std::vector<std::string> posted;
    std::vector<gfx::Rect> endFrames;
    auto& center = core::NotificationCenter::defaultCenter();
    // A notification without readable keyboard info is still counted in `posted` but adds no
    // frame, so the later check on endFrames.size() would catch it.
    auto willShow = center.addObserver(ui::keyboardWillShowNotification, [&](const core::Notification& n) {
        posted.push_back(n.name);
        if (auto info = ui::KeyboardInfo::from(n))
            endFrames.push_back(info->endFrame);
    });
    auto didShow = center.addObserver(ui::keyboardDidShowNotification,
                                      [&](const core::Notification& n) { posted.push_back(n.name); });

    view->setEditable(false);
    tapInView({50, 20});
    EXPECT_TRUE(view->isFirstResponder()); // still selectable
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(view->isCaretVisible());
    EXPECT_TRUE(posted.empty());
    window->insertText("x");
    EXPECT_EQ(view->text(), "");

    view->setEditable(true);
    // The read-only tap left the view first responder. Giving that up first lets the next tap go
    // through the full start of an editing session, keyboard included.
    ASSERT_TRUE(view->resignFirstResponder());
    tapInView({50, 20});
    ASSERT_TRUE(view->isEditing());
    EXPECT_EQ(posted, std::vector<std::string>{ui::keyboardWillShowNotification});
    ASSERT_EQ(endFrames.size(), 1u);
    // The keyboard spans the window's width of 390 and rests on its lower edge, so its top is the
    // window height of 844 less the keyboard's own height.
    EXPECT_EQ(endFrames[0], (gfx::Rect{0, 844 - window->keyboardHeight(), 390, window->keyboardHeight()}));
    // The "did show" notice comes when the slide-in animation is over. Until the clock has moved
    // by that duration, "will show" is the sole entry in `posted`.
    advance(ui::Window::keyboardAnimationDuration);
    turn();
    EXPECT_EQ(posted.back(), ui::keyboardDidShowNotification);

    // Turning editing off ends the session, whatever the delegate says.
    auto refusing = std::make_shared<Recorder>();
    // A new recorder starts with an empty log, so the check below proves both that didEnd arrives
    // and that shouldEnd is not asked. The usual delegate is put back afterwards.
    refusing->allowEnd = false;
    view->setDelegate(refusing);
    view->setEditable(false);
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_EQ(refusing->calls, std::vector<std::string>{"didEnd"});
    view->setEditable(true);
    view->setDelegate(delegate);
    // Shows that a session ended by force can be started again. The view then resigns, so the last
    // tap below meets a view that isn't first responder.
    ASSERT_TRUE(view->becomeFirstResponder());

    // Neither editable nor selectable: taps do nothing.
    ASSERT_TRUE(view->resignFirstResponder());
    view->setEditable(false);
    view->setSelectable(false);
    tapInView({50, 20});
    EXPECT_FALSE(view->isFirstResponder());
}

TEST_F(TextViewTest, TapPlacesTheInsertionPointAtTheTappedCharacter) {
    view->setTextContainerInset({10, 10, 10, 10});
    view->setText("abc\ndef\nghi");
    // The text starts at this x: the inset of 10 plus the padding inside the line. Taps half a
    // point further right fall at the very start of the first character.
    double left = 10 + ui::TextView::defaultLineFragmentPadding;
    double line = lineHeight();
    // The lines cover indices 0 to 3, 4 to 7 and 8 to 11, and a y of 10 + (n + 0.5) * line is the
    // middle of line n, counted from 0. A tap past a line's end gives the index before its break,
    // so 7 and not 8. Below the text, x still decides between the last line's start, 8, and its
    // end, 11.
    struct Case {
        gfx::Point point;
        std::size_t index;
    } cases[] = {
        {{left + 0.5, 10 + 0.5 * line}, 0}, // start of the first line
        {{left + 0.5, 10 + 1.5 * line}, 4}, // start of the second
        {{250, 10 + 1.5 * line}, 7},        // right of the second line's end
        {{left + 0.5, 10 + 2.5 * line}, 8}, // start of the last
        {{left + 0.5, 10 + 6 * line}, 8},   // below the text: the last line
        {{250, 10 + 6 * line}, 11},
    };
    for (const auto& c : cases) {
        tapInView(c.point);
        ASSERT_TRUE(view->isEditing());
        EXPECT_EQ(view->selectedRange(), (ui::TextRange{c.index, 0})) << c.point.x << ", " << c.point.y;
    }
    // A tap in the middle of a character picks the nearer side.
    gfx::Rect b = view->caretRect(1);
    gfx::Rect c = view->caretRect(2);
    // The carets at 1 and 2 stand on either side of "b". A tap 80% of the way across is nearer to
    // the right one, so the index is 2.
    tapInView({b.minX() + (c.minX() - b.minX()) * 0.8, b.midY()});
    EXPECT_EQ(view->selectedRange(), (ui::TextRange{2, 0}));
    EXPECT_GT(c.minX(), b.minX());
}

TEST_F(TextViewTest, CursorKeysMoveByCharacterLineAndLineEnds) {
    ASSERT_TRUE(view->becomeFirstResponder());
    view->setText("aaa\naaaaa\naaa"); // lines start at 0, 4, 10
    view->setSelectedRange({6, 0});
    // Each step starts where the one before ended, so the order matters. From 6, column 2 of the
    // second line, Up gives 2; Up again on the first line goes to its start, 0; Down gives 4.
    // Later, Down from 6 gives 12 and Down on the last line goes to the text's end, 13. Left from
    // 10 crosses the break to 9, and a second End stays at 9.
    struct Step {
        ui::KeyCommand key;
        std::size_t expected;
    } steps[] = {
        {ui::KeyCommand::Up, 2},    {ui::KeyCommand::Up, 0},    {ui::KeyCommand::Down, 4},
        {ui::KeyCommand::Right, 5}, {ui::KeyCommand::Right, 6}, {ui::KeyCommand::Down, 12},
        {ui::KeyCommand::Down, 13}, {ui::KeyCommand::Home, 10}, {ui::KeyCommand::Left, 9},
        {ui::KeyCommand::Home, 4},  {ui::KeyCommand::End, 9},   {ui::KeyCommand::End, 9},
    };
    for (const auto& step : steps) {
        window->sendKeyCommand(step.key);
        EXPECT_EQ(view->selectedRange(), (ui::TextRange{step.expected, 0})) << int(step.key);
    }
    // A selection collapses to the side the arrow points to.
    view->setSelectedRange({1, 4});
    window->sendKeyCommand(ui::KeyCommand::Right);
    EXPECT_EQ(view->selectedRange(), (ui::TextRange{5, 0}));
}

TEST_F(TextViewTest, FittedSizeAgreesWithTheLaidOutText) {
    const std::string paragraph = "The quick brown fox jumps over the lazy dog and keeps on running";
    struct Case {
        std::string text;
        gfx::EdgeInsets inset;
        double padding;
        double width;
    } cases[] = {
        {"one", {8, 0, 8, 0}, 5, 300},
        {"one\ntwo", {8, 0, 8, 0}, 5, 300},
        {"one\n", {0, 0, 0, 0}, 0, 300},
        {paragraph, {8, 0, 8, 0}, 5, 200},
        {paragraph + "\n" + paragraph, {14, 14, 14, 14}, 0, 180},
        {"", {3, 4, 5, 6}, 5, 300},
        {"short", {0, 0, 0, 0}, 0, 0}, // unbounded width
    };
    // The one view is reused, so every case sets inset, padding and text itself. None of them
    // depends on what the case before left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view->setTextContainerInset(c.inset);
        view->setLineFragmentPadding(c.padding);
        view->setText(c.text);
        // A height of 1e6 stands for no limit. The answer is in whole points, and a width of 0
        // asks for the text's natural width, which must be more than insets and padding alone.
        gfx::Size fit = view->sizeThatFits({c.width, 1e6});
        EXPECT_EQ(fit.height, std::ceil(fit.height));
        if (c.width > 0)
            EXPECT_LE(fit.width, c.width);
        else
            EXPECT_GT(fit.width, c.inset.horizontal() + 2 * c.padding);

        // A view of the fitted size lays the text out as measured: nothing
        // to scroll, and the caret at the end lies inside, on the last line.
        view->setFrame({20, 100, fit.width, fit.height});
        view->layoutIfNeeded();
        EXPECT_EQ(view->contentSize().height, fit.height);
        EXPECT_EQ(view->maximumContentOffset().y, 0);
        // The caret after the last character marks the bottom of the text. For "one\n" that is the
        // empty second line, which must be counted. The bounds below allow for the height having
        // been rounded up by less than a point.
        gfx::Rect caret = view->caretRect(c.text.size());
        EXPECT_LE(caret.maxY(), fit.height - c.inset.bottom + 0.5);
        EXPECT_GT(caret.maxY(), fit.height - c.inset.bottom - 1);
        EXPECT_GE(caret.minX(), 0);
        EXPECT_LE(caret.maxX(), fit.width);
        // The same text at the width asked about measures the same.
        if (c.width > 0) {
            // The frame is just 10 points high, so a content height equal to the fitted one must
            // come from the text and not from the frame. Cases with width 0 are left out, as they
            // give no width to lay out in.
            view->setFrame({20, 100, c.width, 10});
            view->layoutIfNeeded();
            EXPECT_EQ(view->contentSize().height, fit.height);
        }
    }
}

TEST_F(TextViewTest, FittedHeightGrowsByOneLinePerLine) {
    view->setTextContainerInset({});
    view->setLineFragmentPadding(0);
    view->setText("");
    double empty = view->sizeThatFits({300, 1e6}).height;
    // An empty view is one line of its font high.
    EXPECT_NEAR(empty, bodyFont.lineHeight(), 1);
    std::string text = "line";
    // Taken while the text is still empty, then compared with the height for "line": the first
    // characters must not make the view grow.
    double previous = view->sizeThatFits({300, 1e6}).height;
    view->setText(text);
    EXPECT_EQ(view->sizeThatFits({300, 1e6}).height, previous);
    previous = view->sizeThatFits({300, 1e6}).height;
    for (int i = 0; i < 4; ++i) {
        text += "\nline";
        view->setText(text);
        double height = view->sizeThatFits({300, 1e6}).height;
        // Heights are rounded up to whole points, so a step can differ from the line height by
        // less than one. Lines of 20.3 points, for example, would measure 21 and then 41, a step
        // of 20.
        EXPECT_NEAR(height - previous, bodyFont.lineHeight(), 1) << i;
        previous = height;
    }
    // A larger font makes taller lines.
    view->setFont(gfx::Font::systemFont(34));
    // `previous` holds five lines at 17 points, and the same five lines are measured here at 34.
    // The factor of 1.8 rather than 2 leaves room for rounding.
    EXPECT_GT(view->sizeThatFits({300, 1e6}).height, 1.8 * previous);
}

TEST_F(TextViewTest, TextTallerThanTheViewScrollsToKeepTheCaretVisible) {
    view->setFrame({20, 100, 300, 100});
    turn();
    tapInView({50, 20});
    ASSERT_TRUE(view->isEditing());
    // Twelve rows and "end" make 13 lines, far more than the 100 points of the frame can show, so
    // typing has to scroll the view.
    for (int i = 0; i < 12; ++i)
        type("row\n");
    type("end");
    EXPECT_GT(view->contentSize().height, 100 + 5 * lineHeight());
    EXPECT_GT(view->contentOffset().y, 0);
    EXPECT_GT(delegate->scrolls, 0);
    gfx::Rect caret = view->caretRect(view->text().size());
    // Both rects are in the view's content space, where bounds() is the part now in view.
    // Containing the caret means that it can be seen at this offset.
    EXPECT_TRUE(view->bounds().contains(caret)) << view->contentOffset().y;
    EXPECT_EQ(view->maximumContentOffset().y, view->contentSize().height - 100);

    // A tap on the top line in view picks a character of that line.
    double top = view->contentOffset().y;
    // x = 250 is right of the short rows, so the tap selects a line's end, and the character at
    // that index is the line break. The caret's middle may lie up to half a line from the tap,
    // because the offset need not fall on a line boundary.
    tapInView({250, top + lineHeight() * 1.5});
    std::size_t tapped = view->selectedRange().location;
    EXPECT_EQ(view->text()[tapped], '\n');
    EXPECT_NEAR(view->caretRect(tapped).midY(), top + lineHeight() * 1.5, lineHeight() / 2 + 0.5);

    // Back to the start: the view follows the caret up.
    view->setSelectedRange({0, 0});
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_FALSE(view->intrinsicContentSize().height > 0); // no intrinsic size while scrolling

    // A shorter text set while scrolled down brings the view back within it.
    view->setSelectedRange({view->text().size(), 0});
    ASSERT_GT(view->contentOffset().y, 0);
    // Editing is ended first, so that following the caret can't be what moves the view back. The
    // offset has to be corrected by the shorter text alone.
    ASSERT_TRUE(view->resignFirstResponder());
    view->setText("short");
    EXPECT_EQ(view->contentOffset().y, 0);
}

TEST_F(TextViewTest, WithScrollingOffTheIntrinsicSizeGrowsInstead) {
    view->setScrollEnabled(false);
    view->setFrame({20, 100, 300, 60});
    turn();
    ASSERT_TRUE(view->becomeFirstResponder());
    // Holds the height of the empty view and then one per typed row. Every "row\n" also opens an
    // empty line below it, so each step adds one full line from the first row on.
    std::vector<double> heights{view->intrinsicContentSize().height};
    for (int i = 0; i < 4; ++i) {
        type("row\n");
        heights.push_back(view->intrinsicContentSize().height);
    }
    for (std::size_t i = 1; i < heights.size(); ++i)
        EXPECT_NEAR(heights[i] - heights[i - 1], lineHeight(), 1) << i;
    EXPECT_EQ(view->intrinsicContentSize().width, ui::View::noIntrinsicMetric);
    // With a width of 300 already set, the intrinsic height is the one measured at that width. The
    // frame is still 60 high, yet nothing scrolls.
    EXPECT_EQ(view->intrinsicContentSize().height, view->sizeThatFits({300, 1e6}).height);
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_EQ(delegate->scrolls, 0);
    // Pinned at the sides and top only, constraints give it the height of its text.
    auto pinned = ui::make<ui::TextView>();
    pinned->setScrollEnabled(false);
    pinned->setFont(bodyFont);
    // Without this, the empty frame would itself be turned into constraints and compete with those
    // below. No bottom or height constraint is given, so the height has to come from the text.
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(pinned);
    ui::Constraint::activate({
        pinned->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 10),
        pinned->trailingAnchor().constraintEqualTo(window->trailingAnchor(), -10),
        pinned->topAnchor().constraintEqualTo(window->topAnchor(), 400),
    });
    turn(2);
    // 390 less 10 on either side. The height is then compared with a measurement at this same
    // width, since wrapping depends on it.
    EXPECT_EQ(pinned->frame().width(), 370);
    double oneLine = pinned->frame().height();
    EXPECT_EQ(oneLine, pinned->sizeThatFits({370, 1e6}).height);
    pinned->setText("one\ntwo\nthree");
    turn(2);
    EXPECT_NEAR(pinned->frame().height() - oneLine, 2 * lineHeight(), 2);
    EXPECT_EQ(pinned->frame().height(), pinned->contentSize().height);

    // Without a width yet, the text's own width counts.
    auto loose = ui::make<ui::TextView>();
    loose->setScrollEnabled(false);
    // This view has no frame and no superview, so there is no width to wrap the text at.
    loose->setText("wide enough");
    EXPECT_GT(loose->intrinsicContentSize().width, 40);
    EXPECT_GT(loose->intrinsicContentSize().height, 16);
}

TEST_F(TextViewTest, FontAndColourChangeTheWholeTextButKeepItsOtherAttributes) {
    gfx::TextAttributes styled;
    styled.font = gfx::Font::systemFont(20);
    styled.kern = 2;
    styled.foregroundColor = gfx::Color::rgb(1, 0, 0);
    gfx::AttributedString text("styled", styled);
    text.append(" more", styled);
    view->setAttributedText(text);
    view->setFont(gfx::Font::systemFont(28));
    view->setTextColor(gfx::Color::clear());
    // Goes through whatever runs the text has, so the check holds whether or not the two equally
    // styled parts are kept apart. Kern is the attribute that neither setter may touch.
    for (const auto& run : view->attributedText().runs()) {
        EXPECT_EQ(run.attributes.kern, 2);
        EXPECT_EQ(run.attributes.font, gfx::Font::systemFont(28));
        EXPECT_EQ(run.attributes.foregroundColor, gfx::Color::clear());
    }
    // Typed text takes the look of the text before it.
    ASSERT_TRUE(view->becomeFirstResponder());
    type("!");
    EXPECT_EQ(view->attributedText().attributesAt(view->text().size() - 1).kern, 2);
    // Deleting everything keeps that look for what comes next.
    view->setSelectedRange({0, view->text().size()});
    // With the text gone there is no character left to copy a look from, so the view has to
    // remember it in its typing attributes.
    window->deleteBackward();
    EXPECT_EQ(view->typingAttributes().kern, 2);
}

TEST_F(TextViewTest, DrawsTheTextWhereItIsScrolledAndOnlyTheCaretWhenClear) {
    view->setBackgroundColor(gfx::Color::white());
    view->setFrame({0, 0, 200, 60});
    view->setTextContainerInset({});
    view->setLineFragmentPadding(0);
    view->setFont(gfx::Font::systemFont(40));
    view->setText("MM\n\n\nMM"); // ink on lines 1 and 4 only
    turn();
    double line = lineHeight();
    // Some dark pixel across the first 60 points of a row.
    auto darkAt = [&](double y) {
        auto image = view->snapshot(1);
        for (double x = 0.5; x < 60; x += 1) {
            Pixel p = pixelAt(*image, x, y);
            if (p.r < 100 && p.a > 200)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(darkAt(line / 2));
    view->setContentOffset({0, 3 * line});
    turn();
    EXPECT_TRUE(darkAt(line / 2)); // the last line's block is now at the top
    // Half a line down in the view is now 1.5 + 0.5 = 2 lines down in the content, where the two
    // empty lines meet.
    view->setContentOffset({0, 1.5 * line});
    turn();
    EXPECT_FALSE(darkAt(line / 2)); // the empty lines in between

    // A clear text colour hides the text; the caret still shows in the tint.
    view->setContentOffset({0, 0});
    view->setTextColor(gfx::Color::clear());
    view->setTintColor(gfx::Color::rgb(1, 0, 0));
    ASSERT_TRUE(view->becomeFirstResponder());
    view->setSelectedRange({0, 0});
    turn();
    // The caret is red by now, so its red value is too high for darkAt to mistake it for text.
    EXPECT_FALSE(darkAt(line / 2));
    ASSERT_TRUE(view->isCaretVisible());
    // Caret rects are in content space. They match the snapshot's coordinates here because the
    // offset was set back to 0 above.
    gfx::Rect caret = view->caretRect(0);
    auto image = view->snapshot(1);
    EXPECT_TRUE(pixelNear(*image, caret.midX(), caret.midY(), red));
}

TEST_F(TextViewTest, CaretBlinksOnTheClockWhileEditing) {
    EXPECT_FALSE(view->isCaretVisible());
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->isCaretVisible());
    advance(ui::TextView::caretBlinkInterval);
    EXPECT_FALSE(view->isCaretVisible());
    advance(ui::TextView::caretBlinkInterval);
    EXPECT_TRUE(view->isCaretVisible());
    // A third interval puts the caret in its dark phase again, so the check after typing shows
    // that the edit itself lit it.
    advance(ui::TextView::caretBlinkInterval);
    type("x"); // lit again at once
    EXPECT_TRUE(view->isCaretVisible());
    view->setSelectedRange({0, 1}); // a selection shows no caret
    EXPECT_FALSE(view->isCaretVisible());
    advance(ui::TextView::caretBlinkInterval);
    EXPECT_FALSE(view->isCaretVisible());
    ASSERT_TRUE(view->resignFirstResponder());
    // An insertion point without an editing session shows no caret, and letting the clock run on
    // for 5 seconds must not bring one back.
    view->setSelectedRange({1, 0});
    advance(5);
    EXPECT_FALSE(view->isCaretVisible());
}

TEST_F(TextViewTest, DrawsTheSelectionInTheTintAndThePlaceholderWhileEmpty) {
    view->setBackgroundColor(gfx::Color::white());
    view->setFrame({0, 0, 200, 60});
    view->setTextContainerInset({});
    view->setLineFragmentPadding(0);
    view->setFont(gfx::Font::systemFont(30));
    view->setTintColor(gfx::Color::rgb(0, 0, 1));
    auto inkAt = [&](gfx::Point p) { return pixelAt(*view->snapshot(1), p.x, p.y); };

    // Empty: the placeholder shows in grey where the text would start.
    view->setPlaceholder("WWW");
    turn();
    gfx::Point start{3, view->caretRect(0).midY()};
    bool grey = false;
    for (double x = 0.5; x < 40 && !grey; x += 1) {
        Pixel p = inkAt({x, start.y});
        // The range excludes both the white background and black text, and nearly equal red and
        // blue rule out the blue tint.
        grey = p.r < 230 && p.r > 120 && std::abs(p.r - p.b) < 8;
    }
    EXPECT_TRUE(grey);

    // Blanks selected: the tint shows at a quarter strength over the white.
    view->setText("        x");
    ASSERT_TRUE(view->becomeFirstResponder());
    view->setSelectedRange({0, 8});
    turn();
    gfx::Rect end = view->caretRect(8);
    // The text starts at x = 0 here, so half the x of the caret after the eighth blank is the
    // middle of the selected stretch. Blanks leave no ink that could cover the tint there.
    gfx::Point inside{end.minX() / 2, end.midY()};
    // Blue at a quarter over white keeps three quarters of the red and green: 0.75 * 255 = 191.25,
    // so 191, while blue stays at 255.
    EXPECT_TRUE(pixelNear(*view->snapshot(1), inside.x, inside.y, {191, 191, 255, 255}));
    view->setSelectedRange({8, 0});
    turn();
    EXPECT_TRUE(pixelNear(*view->snapshot(1), inside.x, inside.y, white));
    // Not shown once editing ends.
    view->setSelectedRange({0, 8});
    ASSERT_TRUE(view->resignFirstResponder());
    turn();
    EXPECT_TRUE(pixelNear(*view->snapshot(1), inside.x, inside.y, white));
}
