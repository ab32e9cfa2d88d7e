// The custom ratio dialog presented over a screen on a headless window with the simulated keyboard.
#include <photos/CustomAspectViewController.h>
#include <photos/Interfaces.h>

#include <foundation/LanguageUtil.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/TextField.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace photos {
namespace {

// Presents the dialog over a plain screen and records what its completion reports: a ratio on
// confirm, an empty optional on cancel, and nothing at all when it is closed by a tap outside.
class CustomAspectDialogTest : public testkit::ScreenTest {
protected:
    // 600 high, so that the 291-point keyboard makes the box rise.
    CustomAspectDialogTest() : ScreenTest({390, 600}, 1.0) {
        registerInterfaces();
        present(presenter);
    }

    void open() {
        // Cleared for each dialog, so that the count of reports in a test belongs to the one
        // opened last.
        reports.clear();
        dialog = CustomAspectViewController::present(
            *presenter, [this](std::optional<double> ratio) { reports.push_back(ratio); });
        settle();
    }
    // Stays true while the dialog slides out, so tests settle before expecting it to be closed.
    bool isOpen() const { return presenter->presentedViewController() == dialog.get(); }
    // Sets the texts directly, without typing through the simulated keyboard.
    void enter(const std::string& left, const std::string& right) {
        dialog->leftTextField->setText(left);
        dialog->rightTextField->setText(right);
    }
    void tapConfirm() { tap(*dialog->confirmButton.lock()); }

    std::shared_ptr<ui::ViewController> presenter = ui::make<ui::ViewController>();
    std::shared_ptr<CustomAspectViewController> dialog;
    std::vector<std::optional<double>> reports;
};

TEST_F(CustomAspectDialogTest, ConfirmReportsWidthOverHeightInSinglePrecisionWithinHalfToTwo) {
    // 0.5 and 2 are the accepted limits themselves. Only 16:9 has a quotient that binary cannot
    // hold exactly, so that case tells a single-precision division from a double one under the
    // exact comparison below.
    struct Case {
        const char* left;
        const char* right;
        double want;
    } cases[] = {
        {"1", "1", 1.0},     {"16", "9", double(16.0F / 9.0F)},
        {"9", "16", 0.5625}, {"1", "2", 0.5},
        {"2", "1", 2.0},     {"1.5", "1", 1.5},
    };
    for (const auto& c : cases) {
        open();
        // The 1:1 case leaves the fields alone, so it also proves that the dialog's initial texts
        // can be confirmed as they are.
        if (std::string(c.left) != "1" || std::string(c.right) != "1")
            enter(c.left, c.right);
        tapConfirm();
        ASSERT_EQ(reports.size(), 1U) << c.left << ":" << c.right;
        ASSERT_TRUE(reports[0].has_value());
        EXPECT_EQ(*reports[0], c.want) << c.left << ":" << c.right;
        EXPECT_TRUE(dialog->messageLabel->isHidden());
        settle();
        EXPECT_FALSE(isOpen()) << c.left << ":" << c.right;
    }
    EXPECT_NEAR(double(16.0F / 9.0F), 1.778, 1e-3);
}

TEST_F(CustomAspectDialogTest, AnOutOfRangeRatioShowsTheErrorLineAndStaysUntilCorrected) {
    open();
    EXPECT_TRUE(dialog->messageLabel->isHidden());
    EXPECT_EQ(dialog->messageLabel->text(),
              foundation::LanguageUtil::stringWithKey("custom_ratio_error_desc"));
    // Three ways out of the range: 3 is above 2, 1:0 has no finite ratio, and 1:3 is about 0.33,
    // below 0.5. The same dialog serves each pair, so a refusal must leave it usable.
    for (auto [left, right] : {std::pair{"3", "1"}, std::pair{"1", "0"}, std::pair{"1", "3"}}) {
        enter(left, right);
        tapConfirm();
        settle();
        EXPECT_TRUE(reports.empty()) << left << ":" << right;
        EXPECT_FALSE(dialog->messageLabel->isHidden()) << left << ":" << right;
        EXPECT_TRUE(isOpen());
    }
    enter("2", "1");
    tapConfirm();
    EXPECT_TRUE(dialog->messageLabel->isHidden());
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], 2.0);
    settle();
    EXPECT_FALSE(isOpen());
}

// "Whole" refers to the text, not the number: the entire field must parse, while fractions such as
// 1.25 are accepted. Spaces, trailing letters, a decimal comma and a hex prefix all fail. Unlike
// an out-of-range ratio, such input does not bring up the error line.
TEST_F(CustomAspectDialogTest, FieldsThatAreNotWholeNumbersMakeConfirmDoNothing) {
    open();
    struct Case {
        const char* left;
        const char* right;
    } cases[] = {{"", "1"},   {"1", ""},   {"a", "1"},  {"1", "b"},  {"1,5", "1"},
                 {" 2", "1"}, {"2x", "1"}, {"2 ", "1"}, {"0x2", "1"}};
    for (const auto& c : cases) {
        enter(c.left, c.right);
        tapConfirm();
        settle();
        EXPECT_TRUE(reports.empty()) << "'" << c.left << "':'" << c.right << "'";
        EXPECT_TRUE(dialog->messageLabel->isHidden()) << "'" << c.left << "':'" << c.right << "'";
        EXPECT_TRUE(isOpen());
    }
    EXPECT_EQ(CustomAspectViewController::parseField("1.25"), 1.25F);
    EXPECT_EQ(CustomAspectViewController::parseField("+2"), 2.0F);
    // One leading sign is allowed, two are not. A negative number does parse, so callers cannot
    // take a parsed value to be positive.
    EXPECT_EQ(CustomAspectViewController::parseField("++2"), std::nullopt);
    EXPECT_EQ(CustomAspectViewController::parseField("-2"), -2.0F);
}

TEST_F(CustomAspectDialogTest, CancelReportsNoneBeforeSlidingOutAndATapOutsideClosesSilently) {
    open();
    tap(*dialog->cancelButton.lock());
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], std::nullopt);
    EXPECT_TRUE(isOpen()); // still sliding out
    // The constant offsets the box from the view's middle, downwards when positive: 300 + 300 =
    // 600 sends its centre to the bottom edge.
    EXPECT_EQ(dialog->centerConstraint->constant(), 300);
    settle();
    EXPECT_FALSE(isOpen());

    open();
    // Lies below the box, near the window's bottom. Closing this way leaves `reports` empty, where
    // cancelling adds an empty optional.
    tap({195, 590});
    settle();
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(isOpen());

    // A tap inside the box keeps it.
    open();
    // The box is 220 high, so 90 above its centre is still 20 points inside its top edge.
    tap(centerOf(*dialog->contentView) + gfx::Point{0, -90});
    settle();
    EXPECT_TRUE(isOpen());
}

TEST_F(CustomAspectDialogTest, SlidesInThenTheLeftFieldTakesTheKeyboardAndTheBoxRisesAboveIt) {
    // Presented without `open`, whose settling would run past the slide that is examined here.
    dialog = CustomAspectViewController::present(*presenter, [](std::optional<double>) {});
    runTurns();
    EXPECT_EQ(dialog->leftTextField->text(), "1");
    EXPECT_EQ(dialog->rightTextField->text(), "1");
    EXPECT_EQ(dialog->titleLabel.lock()->text(), foundation::LanguageUtil::stringWithKey("custom_ratio"));
    EXPECT_EQ(dialog->confirmButton.lock()->title(ui::ControlState::Normal), "OK");
    EXPECT_FALSE(dialog->leftTextField->isFirstResponder());
    advance(0.1);
    EXPECT_FALSE(dialog->leftTextField->isFirstResponder());
    // Half-way the box is still below its place.
    EXPECT_GT(dialog->contentView->layer()->presentation().position.y, 320);
    advance(0.2);
    runTurns(2);
    EXPECT_TRUE(dialog->leftTextField->isFirstResponder());
    ASSERT_TRUE(dialog->view()->backgroundColor());
    EXPECT_NEAR(dialog->view()->backgroundColor()->components().alpha, 0.5, 1e-9);

    // min(600 / 2 − 291 − 220 / 2, 0) = −101: the box's bottom meets the keyboard's top.
    EXPECT_EQ(dialog->centerConstraint->constant(), -101);
    dialog->view()->layoutIfNeeded();
    // The centre moves to 300 − 101 = 199, so the bottom is at 199 + 110 = 309, which equals 600 −
    // 291.
    EXPECT_NEAR(dialog->contentView->frame().maxY(), 600 - ui::Window::defaultKeyboardHeight, 1e-9);
}

} // namespace
} // namespace photos
