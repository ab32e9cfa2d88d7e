/*
 * Puts a loading cover over a plain button and checks where the cover and its spinner lie and
 * which of the two views gets a tap. The fixture builds the root view and a button that counts
 * taps, so the count shows whether a touch got through before, during and after the cover.
 */
#include <help/CutoutDoneLoadingAnimationView.h>
#include <help/CutoutDoneLoadingView.h>

#include <foundation/BaseButton.h>

#include <ui/ControlEvent.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

namespace help {
namespace {

// The screen metrics are fixed at their first use for the whole program: this program's one screen is a
// 390 × 844 phone with unequal safe-area insets.
class CutoutDoneLoadingViewTest : public testkit::ScreenTest {
protected:
    CutoutDoneLoadingViewTest() {
        window().setSafeAreaInsets({47, 0, 34, 0});
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        button = ui::make<foundation::BaseButton>(gfx::Rect{20, 100, 100, 44});
        button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++taps; });
        root->addSubview(button);
        window().setRootView(root);
        runTurns(1);
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<foundation::BaseButton> button;
    int taps{0};
};

TEST_F(CutoutDoneLoadingViewTest, CoversTheScreenWithItsSpinnerInTheMiddleOfTheSafeArea) {
    tap(*button);
    ASSERT_EQ(taps, 1) << "the button works before the cover";

    auto cover = ui::make<CutoutDoneLoadingView>();
    root->addSubview(cover);
    runTurns(1);
    EXPECT_EQ(cover->frame(), (gfx::Rect{0, 0, 390, 844}));
    ASSERT_NE(cover->animationView(), nullptr);
    // The insets leave 844 − 47 − 34 = 763 points of height, whose middle is 47 + 381.5 = 428.5. A
    // 50-point spinner centred there starts at 428.5 − 25 = 403.5, and across at 195 − 25 = 170.
    EXPECT_EQ(cover->animationView()->frame(), (gfx::Rect{170, 403.5, 50, 50}));
    EXPECT_TRUE(cover->animationView()->animationView()->isAnimationPlaying());
    EXPECT_FALSE(cover->backgroundColor().has_value()) << "transparent";

    tap(*button);
    EXPECT_EQ(taps, 1) << "the cover takes the touch";

    cover->removeFromSuperview();
    tap(*button);
    EXPECT_EQ(taps, 2);
}

TEST_F(CutoutDoneLoadingViewTest, AnyFrameGivenIsReplacedByTheScreen) {
    // The given frame differs from the screen in origin and size, so neither can survive
    // unnoticed.
    auto cover = ui::make<CutoutDoneLoadingView>(gfx::Rect{10, 10, 20, 20});
    EXPECT_EQ(cover->frame(), (gfx::Rect{0, 0, 390, 844}));
}

} // namespace
} // namespace help
