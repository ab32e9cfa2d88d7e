/*
 * Checks that a window's simulated keyboard follows its first responder and announces itself with
 * the right frames. The fixture puts two text inputs in a window and records the four keyboard
 * notifications in one list, which tests clear between phases. A focus change posts the "will"
 * notification within the call; the "did" one arrives once the clock has been advanced past the
 * animation. Key command delivery and the reading of notification values are checked as well.
 */
#include "support/UiTest.h"

#include <ui/KeyboardNotifications.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/NotificationCenter.h>

#include <string>
#include <vector>

namespace {

// A responder that takes text (isTextInput) or only focus (a plain one).
class Input : public ui::View {
public:
    explicit Input(bool textInput) : m_textInput(textInput) {}
    std::vector<ui::KeyCommand> commands;
    // Both kinds accept focus, so isTextInput is the one difference that decides about the
    // keyboard.
    bool canBecomeFirstResponder() const override { return true; }
    bool isTextInput() const override { return m_textInput; }
    void handleKeyCommand(ui::KeyCommand command) override { commands.push_back(command); }

private:
    bool m_textInput;
};

// A copy of what one notification carried. The info is empty when KeyboardInfo::from rejects the
// values.
struct Posted {
    std::string name;
    std::optional<ui::KeyboardInfo> info;
};

} // namespace

class KeyboardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 3.0);
        window->setKeyboardHeight(300);
        auto& center = core::NotificationCenter::defaultCenter();
        for (const char* name : {ui::keyboardWillShowNotification, ui::keyboardDidShowNotification,
                                 ui::keyboardWillHideNotification, ui::keyboardDidHideNotification}) {
            // The callback writes into this fixture and keeps a copy of the name and the parsed
            // values, not the notification itself.
            tokens.push_back(center.addObserver(name, [this](const core::Notification& n) {
                posted.push_back({n.name, ui::KeyboardInfo::from(n)});
            }));
        }
        field = ui::make<Input>(true);
        other = ui::make<Input>(true);
        window->addSubview(field);
        window->addSubview(other);
    }

    // Names in posting order, so one comparison checks both which notifications came and their
    // sequence.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& p : posted)
            result.push_back(p.name);
        return result;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Input> field;
    std::shared_ptr<Input> other;
    std::vector<core::NotificationCenter::Token> tokens;
    std::vector<Posted> posted;
};

TEST_F(KeyboardTest, ShowAndHideCarryTheSimulatedFrame) {
    // The window is 844 points high and the keyboard 300, so it stands at 844 - 300 = 544 when up
    // and starts just under the bottom edge, at 844, when down.
    const gfx::Rect shown{0, 544, 390, 300};
    const gfx::Rect below{0, 844, 390, 300};

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(window->isKeyboardVisible());
    EXPECT_EQ(window->keyboardFrame(), shown);
    // "Will" comes at once, "did" once the animation is over on the clock.
    ASSERT_EQ(names(), std::vector<std::string>{ui::keyboardWillShowNotification});
    // Stops 0.01 seconds short of the end, and the next advance goes 0.01 past it, which pins the
    // "did" notification to the end of the animation.
    advance(ui::Window::keyboardAnimationDuration - 0.01);
    EXPECT_EQ(posted.size(), 1u);
    advance(0.02);
    ASSERT_EQ(names(),
              (std::vector<std::string>{ui::keyboardWillShowNotification, ui::keyboardDidShowNotification}));
    for (const auto& p : posted) {
        ASSERT_TRUE(p.info) << p.name;
        EXPECT_EQ(p.info->beginFrame, below);
        EXPECT_EQ(p.info->endFrame, shown);
        EXPECT_EQ(p.info->animationDuration, ui::Window::keyboardAnimationDuration);
    }

    // Leaves only the hide phase in the list, so index 0 below is the will-hide notification.
    posted.clear();
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(window->isKeyboardVisible());
    advance(1);
    ASSERT_EQ(names(),
              (std::vector<std::string>{ui::keyboardWillHideNotification, ui::keyboardDidHideNotification}));
    EXPECT_EQ(posted[0].info->beginFrame, shown);
    EXPECT_EQ(posted[0].info->endFrame, below);
}

TEST_F(KeyboardTest, HandingOverBetweenTextInputsKeepsTheKeyboardUp) {
    ASSERT_TRUE(field->becomeFirstResponder());
    // Lets the did-show arrive before the list is cleared; otherwise it would turn up later and
    // look like a result of the hand-over.
    advance(1);
    posted.clear();
    ASSERT_TRUE(other->becomeFirstResponder());
    advance(1);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(window->isKeyboardVisible());

    // A responder that takes no text sends the keyboard away.
    auto plain = ui::make<Input>(false);
    window->addSubview(plain);
    ASSERT_TRUE(plain->becomeFirstResponder());
    // Read without advancing the clock: the keyboard counts as hidden, and the will-hide is
    // posted, as soon as focus has moved.
    EXPECT_FALSE(window->isKeyboardVisible());
    EXPECT_EQ(names().front(), ui::keyboardWillHideNotification);
}

TEST_F(KeyboardTest, RemovingTheFirstResponderHidesTheKeyboard) {
    ASSERT_TRUE(field->becomeFirstResponder());
    // Drops only the will-show. The clock has not moved, so the did-show is still waiting when the
    // view is removed.
    posted.clear();
    field->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(window->isKeyboardVisible());
    advance(1);
    // The pending did-show gave way to the hide.
    EXPECT_EQ(names(),
              (std::vector<std::string>{ui::keyboardWillHideNotification, ui::keyboardDidHideNotification}));
}

TEST_F(KeyboardTest, HeightChangeWhileUpPostsTheNewFrame) {
    window->setKeyboardHeight(200); // down: nothing to tell
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(1);
    posted.clear();
    window->setKeyboardHeight(250);
    advance(1);
    // A height change is announced with the show pair again, without a hide in between.
    ASSERT_EQ(names(),
              (std::vector<std::string>{ui::keyboardWillShowNotification, ui::keyboardDidShowNotification}));
    // The top edge moves from 844 - 200 = 644 to 844 - 250 = 594. The begin frame is the old
    // resting place, not the one below the window.
    EXPECT_EQ(posted[0].info->beginFrame, (gfx::Rect{0, 644, 390, 200}));
    EXPECT_EQ(posted[0].info->endFrame, (gfx::Rect{0, 594, 390, 250}));
}

TEST_F(KeyboardTest, KeyCommandsReachTheFirstResponderOnly) {
    window->sendKeyCommand(ui::KeyCommand::Left); // no first responder: dropped
    ASSERT_TRUE(field->becomeFirstResponder());
    window->sendKeyCommand(ui::KeyCommand::Right);
    window->sendKeyCommand(ui::KeyCommand::End);
    // The Left command sent before there was a first responder must not be kept and delivered
    // later.
    EXPECT_EQ(field->commands, (std::vector<ui::KeyCommand>{ui::KeyCommand::Right, ui::KeyCommand::End}));
    EXPECT_TRUE(other->commands.empty());
}

TEST(KeyboardInfo, RejectsMissingOrMistypedValues) {
    ui::KeyboardInfo info{{0, 1, 2, 3}, {4, 5, 6, 7}, 0.25, ui::View::AnimationCurve::Linear};
    // userInfo writes the values that from reads back, so the complete case is a round trip.
    core::Notification complete{"n", info.userInfo()};
    auto read = ui::KeyboardInfo::from(complete);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->endFrame, info.endFrame);
    EXPECT_EQ(read->animationCurve, ui::View::AnimationCurve::Linear);

    // Each broken case starts from a copy of the complete notification, so exactly one value is
    // wrong in it.
    core::Notification missing = complete;
    missing.userInfo.erase(ui::keyboardFrameEndUserInfoKey);
    EXPECT_FALSE(ui::KeyboardInfo::from(missing));
    core::Notification mistyped = complete;
    mistyped.userInfo[ui::keyboardAnimationDurationUserInfoKey] = 1; // an int, not a double
    EXPECT_FALSE(ui::KeyboardInfo::from(mistyped));
}
