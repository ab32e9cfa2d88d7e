/*
 * Taps the avatar generate button on a presented page and checks when a tap starts generating and
 * when it ends in the network toast. The fixture puts the button under a root view and counts
 * starts through startGenerate. A tap first asks buttonShouldClick, then looks at the attempts
 * left in canTryCount, and with attempts left checks the network. Reachability is shared between
 * tests, so TearDown turns it back on. One more test checks the colour of the button's mask.
 */
#include "support/ProgramConfig.h"

#include <ai/AIAvatarGenerateButton.h>
#include <ai/Interfaces.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/ProgressHUD.h>
#include <ui/ViewController.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class GenerateButtonTest : public testkit::ScreenTest {
protected:
    void SetUp() override {
        testing::programReachability();
        registerInterfaces();
        auto root = ui::make<ui::ViewController>();
        present(root);
        button = ui::make<AIAvatarGenerateButton>(gfx::Rect{0, 700, 390, 80});
        root->view()->addSubview(button);
        button->updateTitles();
        button->startGenerate = [this] { ++started; };
        runTurns(2);
    }

    void TearDown() override {
        ui::ProgressHUD::dismiss();
        settle();
        testing::setReachable(true);
    }

    // Taps the button; true when the network toast came up (it is then let go).
    bool tapShowsToast() {
        // A toast left over from an earlier tap would be counted as this one's, so none may be up
        // beforehand.
        EXPECT_FALSE(ui::ProgressHUD::isVisible());
        tap(*button->generateButton);
        auto hud = ui::ProgressHUD::current();
        bool shown = ui::ProgressHUD::isVisible() && hud &&
                     hud->status() == foundation::LanguageUtil::stringWithKey("network_unavailable_topic");
        settle();
        return shown;
    }

    std::string title() const { return button->generateButton->title(ui::ControlState::Normal).value_or(""); }

    std::shared_ptr<AIAvatarGenerateButton> button;
    int started{0};
};

TEST_F(GenerateButtonTest, OfflineTapsCountDownAndTheFourthStartsWithoutACheck) {
    ASSERT_TRUE(button->generateButton);
    testing::setReachable(false);
    const std::string retry = foundation::LanguageUtil::stringWithKey("retry");
    for (int tapNumber = 1; tapNumber <= 3; ++tapNumber) {
        SCOPED_TRACE(tapNumber);
        EXPECT_TRUE(tapShowsToast());
        // The count falls 2, 1, 0 over the three taps, and the button stays enabled at 0 so that a
        // fourth tap can come.
        EXPECT_EQ(button->canTryCount, 3 - tapNumber);
        EXPECT_EQ(title(), retry);
        EXPECT_TRUE(button->generateButton->isEnabled());
    }
    EXPECT_EQ(started, 0);

    // With the count at 0 the tap starts although the network is still off, and the count goes
    // back to 3.
    EXPECT_FALSE(tapShowsToast());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(button->canTryCount, 3);
    // Only a checked start sets the title back.
    EXPECT_EQ(title(), retry);

    // The count starts over.
    EXPECT_TRUE(tapShowsToast());
    EXPECT_EQ(button->canTryCount, 2);
    EXPECT_EQ(started, 1);
}

TEST_F(GenerateButtonTest, ARefusingPageStopsEveryTapBeforeTheCount) {
    int asked = 0;
    button->buttonShouldClick = [&] {
        ++asked;
        return false;
    };
    for (bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        testing::setReachable(reachable);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(tapShowsToast());
        EXPECT_EQ(button->canTryCount, 3);
        EXPECT_EQ(started, 0);
    }
    // Two network states with four taps each make 8 questions.
    EXPECT_EQ(asked, 8);

    // Also with no attempt left the page is asked first.
    button->canTryCount = 0;
    // Were the count looked at first, this tap would start, as the fourth offline tap does above.
    EXPECT_FALSE(tapShowsToast());
    EXPECT_EQ(button->canTryCount, 0);
    EXPECT_EQ(started, 0);
}

TEST_F(GenerateButtonTest, OnlineTapsStartAndReadGenerate) {
    const std::string generate = foundation::LanguageUtil::stringWithKey("text_generate");
    // A lookup that gave back its own key would let the title checks below pass without a real
    // string.
    EXPECT_NE(generate, "text_generate");
    testing::setReachable(false);
    // This leaves the count at 2 and the title at retry, so the checks below can tell a kept count
    // from a reset one.
    EXPECT_TRUE(tapShowsToast());
    testing::setReachable(true);

    button->buttonShouldClick = [] { return true; };
    EXPECT_FALSE(tapShowsToast());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(title(), generate);
    // A tap with network never changes the count.
    EXPECT_EQ(button->canTryCount, 2);

    // Without startGenerate a tap only sets the title.
    button->startGenerate = nullptr;
    // The title already reads generate, so another text goes in first to prove that the tap writes
    // it.
    button->generateButton->setTitle("something else", ui::ControlState::Normal);
    EXPECT_FALSE(tapShowsToast());
    EXPECT_EQ(title(), generate);
    EXPECT_EQ(button->canTryCount, 2);
    EXPECT_EQ(started, 1);
}

TEST_F(GenerateButtonTest, TheMaskIsTheThirdBackgroundAtSixTenths) {
    ASSERT_TRUE(button->buttonMaskView);
    EXPECT_TRUE(button->buttonMaskView->isDescendant(*button));
    auto tint = button->buttonMaskView->backgroundColor();
    ASSERT_TRUE(tint);
    for (auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        auto expected = foundation::ColorUtilities::background3().components(style);
        auto actual = tint->components(style);
        EXPECT_DOUBLE_EQ(actual.red, expected.red);
        EXPECT_DOUBLE_EQ(actual.green, expected.green);
        EXPECT_DOUBLE_EQ(actual.blue, expected.blue);
        // The alpha is compared with a fixed 0.6, not with the alpha of the background colour.
        EXPECT_DOUBLE_EQ(actual.alpha, 0.6);
    }
}

} // namespace
} // namespace ai
