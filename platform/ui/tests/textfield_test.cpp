/*
 * Exercises a text field in a key window: typing, deletion, cursor keys, delegate refusals, the
 * caret, the clear button and the keyboard notification. Touches, text and key commands go in
 * through the window, and text and keys reach the field while it is first responder. Results are
 * read from the field itself and from two logs, the delegate's calls and the control events. Text
 * ranges are a start and a length, both in bytes of UTF-8.
 */
#include "support/UiTest.h"

#include <ui/KeyboardNotifications.h>
#include <ui/TextField.h>
#include <ui/TextFieldDelegate.h>
#include <ui/Window.h>

#include <core/NotificationCenter.h>

#include <string>
#include <vector>

namespace {

// Records what the field tells its delegate; refuses what it is told to.
class Recorder : public ui::TextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool allowBegin{true};
    bool allowReturn{true};
    bool allowClear{true};
    // Compared with the whole replacement: "#" is refused, but "a#" would pass.
    std::string refuseReplacement{"#"};
    std::vector<std::pair<ui::TextRange, std::string>> offered;

    bool textFieldShouldBeginEditing(ui::TextField&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(ui::TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldChangeCharacters(ui::TextField&, ui::TextRange range,
                                         std::string_view replacement) override {
        // Logged before the answer is given, so refused replacements are listed too. The text is
        // copied because a string_view doesn't own its characters.
        offered.emplace_back(range, std::string(replacement));
        return replacement != refuseReplacement;
    }
    // Logs the text as it stands after the change, so the calls alone show how it grew.
    void textFieldDidChange(ui::TextField& field) override { calls.push_back("didChange:" + field.text()); }
    bool textFieldShouldReturn(ui::TextField&) override {
        calls.push_back("shouldReturn");
        return allowReturn;
    }
    bool textFieldShouldClear(ui::TextField&) override {
        calls.push_back("shouldClear");
        return allowClear;
    }
    void textFieldDidEndEditing(ui::TextField&) override { calls.push_back("didEnd"); }
};

} // namespace

class TextFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        window->makeKeyAndVisible();
        field = ui::make<ui::TextField>(gfx::Rect{20, 100, 300, 40});
        delegate = std::make_shared<Recorder>();
        field->setDelegate(delegate);
        window->addSubview(field);
        // More than passive logging: the action on EditingDidEndOnExit affects what Return does,
        // and the test of Return depends on it being in this list.
        for (auto event : {ui::ControlEvent::EditingDidBegin, ui::ControlEvent::EditingChanged,
                           ui::ControlEvent::EditingDidEnd, ui::ControlEvent::EditingDidEndOnExit}) {
            field->addAction(event, [this, event](ui::Control&) { events.push_back(event); });
        }
    }

    // Goes to the window rather than the field, so the field must already be first responder for
    // the text to arrive.
    void type(std::string_view text) {
        window->insertText(text);
        turn();
    }
    void tap(gfx::Point p) {
        Fingers fingers(*window);
        // The id is raised on the way down and kept on the way up, so each tap is one finger with
        // an id new to the test.
        fingers.down(++touchId, p);
        advance(0.05);
        fingers.up(touchId, p);
        turn();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<Recorder> delegate;
    std::vector<ui::ControlEvent> events;
    std::int64_t touchId{0};
};

TEST_F(TextFieldTest, TypingInsertsAtTheCursorAndReportsEachChange) {
    tap({200, 120});
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    // One character per call, so that each letter is a change of its own in the logs.
    for (char c : std::string("helo"))
        type(std::string(1, c));
    EXPECT_EQ(field->text(), "helo");
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{4, 0}));

    // Back over the "o", then type the missing "l" there.
    window->sendKeyCommand(ui::KeyCommand::Left);
    type("l");
    EXPECT_EQ(field->text(), "hello");
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{4, 0}));

    // A selection is replaced by what is typed.
    field->setSelectedRange({1, 3});
    type("ipp");
    EXPECT_EQ(field->text(), "hippo");

    std::vector<std::string> changes;
    // The prefix "didChange:" is ten characters long, so substr(10) leaves just the text.
    for (const auto& call : delegate->calls)
        if (call.starts_with("didChange:"))
            changes.push_back(call.substr(10));
    EXPECT_EQ(changes, (std::vector<std::string>{"h", "he", "hel", "helo", "hello", "hippo"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), ui::ControlEvent::EditingChanged), 6);
    // Entries 0 to 3 are the letters of "helo". Entry 4 is the "l" inserted at 3 with nothing
    // replaced, and entry 5 names the selection that "ipp" replaced; both ranges refer to the text
    // before the change.
    EXPECT_EQ(delegate->offered[4], (std::pair{ui::TextRange{3, 0}, std::string("l")}));
    EXPECT_EQ(delegate->offered[5], (std::pair{ui::TextRange{1, 3}, std::string("ipp")}));
}

TEST_F(TextFieldTest, DelegateCanRefuseAChange) {
    ASSERT_TRUE(field->becomeFirstResponder());
    type("a");
    type("#");
    type("b");
    EXPECT_EQ(field->text(), "ab");
    // Three inserts but two events: the refused "#" raises none.
    EXPECT_EQ(std::count(events.begin(), events.end(), ui::ControlEvent::EditingChanged), 2);
}

TEST_F(TextFieldTest, BackspaceRemovesWholeCharacters) {
    struct Case {
        std::string text;
        std::string left;
    } cases[] = {
        {"abc", "ab"},
        {"caf\xC3\xA9", "caf"},                                 // two-byte é
        {"e\xCC\x81", ""},                                      // e + combining acute
        {"ok\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "ok"},           // thumbs up + skin tone
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", ""},               // a flag: two regional indicators
        {"a\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", "a"}, // woman + ZWJ + laptop
        {"", ""},
    };
    ASSERT_TRUE(field->becomeFirstResponder());
    for (const auto& c : cases) {
        field->setText(c.text);
        // The size is in bytes, which puts the cursor at the very end: 5 for "caf\xC3\xA9". One
        // Backspace must then take both bytes of the last character and leave the cursor at 3. For
        // the empty text it stays at 0.
        field->setSelectedRange({c.text.size(), 0});
        window->deleteBackward();
        EXPECT_EQ(field->text(), c.left) << c.text;
        EXPECT_EQ(field->selectedRange(), (ui::TextRange{c.left.size(), 0})) << c.text;
    }
    // With a selection, Backspace removes just the selection.
    field->setText("abcdef");
    // Selects "bc"; the cursor is left where the selection began.
    field->setSelectedRange({1, 2});
    window->deleteBackward();
    EXPECT_EQ(field->text(), "adef");
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{1, 0}));
}

TEST_F(TextFieldTest, CursorKeysMoveByCharacterAndToTheEnds) {
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText("a\xC3\xA9z");
    // The characters take 1, 2 and 1 bytes, so the boundaries are 0, 1, 3 and 4. Left therefore
    // goes 4, 3, 1, 0 and then stays at 0, just as Right stays at 4.
    field->setSelectedRange({4, 0});
    struct Step {
        ui::KeyCommand key;
        std::size_t expected;
    } steps[] = {
        {ui::KeyCommand::Left, 3},  {ui::KeyCommand::Left, 1},  {ui::KeyCommand::Left, 0},
        {ui::KeyCommand::Left, 0},  {ui::KeyCommand::Right, 1}, {ui::KeyCommand::End, 4},
        {ui::KeyCommand::Right, 4}, {ui::KeyCommand::Home, 0},
    };
    for (const auto& step : steps) {
        window->sendKeyCommand(step.key);
        EXPECT_EQ(field->selectedRange(), (ui::TextRange{step.expected, 0})) << int(step.key);
    }
    // A selection collapses to the side the arrow points to.
    field->setSelectedRange({1, 2});
    window->sendKeyCommand(ui::KeyCommand::Right);
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{3, 0}));
    // Ranges set in code are kept inside the text and on character boundaries.
    field->setSelectedRange({2, 100});
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{1, 3}));
}

TEST_F(TextFieldTest, BeginReturnAndEndFollowTheDelegate) {
    delegate->allowBegin = false;
    tap({200, 120});
    EXPECT_FALSE(field->isFirstResponder());
    // A refused begin stops at the question: no didBegin and no didEnd follow.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"shouldBegin"});

    delegate->allowBegin = true;
    // The event list isn't cleared: the refused attempt raised no event, so the list checked below
    // starts with the real begin.
    delegate->calls.clear();
    ASSERT_TRUE(field->becomeFirstResponder());
    type("h");
    type("i");
    delegate->allowReturn = false;
    type("\n");
    EXPECT_TRUE(field->isFirstResponder());
    delegate->allowReturn = true;
    type("\n"); // an action listens for EditingDidEndOnExit: the field resigns
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->text(), "hi");
    // Return was asked about twice, refused and then allowed. The line break itself never enters
    // the text, so no didChange stands between or after the two questions.
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"shouldBegin", "didBegin", "didChange:h", "didChange:hi",
                                        "shouldReturn", "shouldReturn", "didEnd"}));
    // On an accepted Return the exit event comes before the ordinary end event.
    EXPECT_EQ(events, (std::vector<ui::ControlEvent>{
                          ui::ControlEvent::EditingDidBegin, ui::ControlEvent::EditingChanged,
                          ui::ControlEvent::EditingChanged, ui::ControlEvent::EditingDidEndOnExit,
                          ui::ControlEvent::EditingDidEnd}));
}

TEST_F(TextFieldTest, LineBreaksArePastedAway) {
    ASSERT_TRUE(field->becomeFirstResponder());
    // Both kinds of line break vanish without a space in their place, and setText filters its text
    // the same way.
    type("one\ntwo\r\n");
    EXPECT_EQ(field->text(), "onetwo");
    field->setText("a\nb");
    EXPECT_EQ(field->text(), "ab");
}

TEST_F(TextFieldTest, RemovalFromTheWindowEndsEditing) {
    ASSERT_TRUE(field->becomeFirstResponder());
    // Nothing resigns the field explicitly; leaving the window must by itself end editing, clear
    // the first responder and hide the keyboard.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(window->isKeyboardVisible());
    EXPECT_EQ(delegate->calls.back(), "didEnd");
}

TEST_F(TextFieldTest, CaretBlinksOnTheClockAndStaysLitWhileTyping) {
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isCaretVisible());
    advance(ui::TextField::caretBlinkInterval);
    EXPECT_FALSE(field->isCaretVisible());
    advance(ui::TextField::caretBlinkInterval);
    EXPECT_TRUE(field->isCaretVisible());
    // Leaves the caret dark again, so the check after typing can hold only if typing lights it.
    advance(ui::TextField::caretBlinkInterval);
    type("x"); // lit again at once
    EXPECT_TRUE(field->isCaretVisible());
    // The caret follows the text.
    double before = field->caretRect().minX();
    type("www");
    // A loose bound for three wide letters, so the test doesn't depend on exact font widths.
    EXPECT_GT(field->caretRect().minX(), before + 10);
    field->setSelectedRange({0, 2}); // a selection shows no caret
    EXPECT_FALSE(field->isCaretVisible());
    ASSERT_TRUE(field->resignFirstResponder());
    // Passing time must not start the blinking again once the field has resigned.
    advance(5);
    EXPECT_FALSE(field->isCaretVisible());
}

TEST_F(TextFieldTest, TapPlacesTheInsertionPoint) {
    field->setText("mmmmmmmmmm");
    // The field spans 20 to 320 across the window, so 21 and 319 are one point inside its edges.
    // The ten letters are one byte each, which makes the end of the text offset 10.
    tap({21, 120}); // the left end of the field
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{0, 0}));
    tap({319, 120}); // beyond the text
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{10, 0}));
}

TEST_F(TextFieldTest, ClearButtonAsksTheDelegate) {
    field->setClearButtonMode(ui::TextField::ViewMode::Always);
    field->setText("gone");
    delegate->allowClear = false;
    // The field's right edge is at 320, so the tap lands at 304.5, on the clear button. The same
    // tap is made twice, and only the delegate's answer differs.
    tap({20 + 300 - 6 - 9.5, 120});
    EXPECT_EQ(field->text(), "gone");
    delegate->allowClear = true;
    tap({20 + 300 - 6 - 9.5, 120});
    EXPECT_EQ(field->text(), "");
    // An accepted clear is reported as a change like any other, with nothing after the colon.
    EXPECT_EQ(delegate->calls.back(), "didChange:");
}

TEST_F(TextFieldTest, TypingIntoTheFieldBringsUpTheKeyboardWithItsFrame) {
    // Set before the tap, because beginning to edit is what announces the keyboard and its frame.
    window->setKeyboardHeight(280);
    std::optional<ui::KeyboardInfo> shown;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        ui::keyboardWillShowNotification,
        [&](const core::Notification& n) { shown = ui::KeyboardInfo::from(n); });
    tap({200, 120});
    ASSERT_TRUE(shown);
    // The keyboard fills the bottom of the window: full width, with its top at 844 - 280 = 564.
    EXPECT_EQ(shown->endFrame, (gfx::Rect{0, 844 - 280, 390, 280}));
}
