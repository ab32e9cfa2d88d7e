/*
 * Checks six loading views: which bundled animation each one draws, how it is scaled, whether it
 * plays at once, and how the AI view ends with a closing animation. The fixture puts an empty
 * white root view in the window, and the tests add their views to it. Time moves only through
 * runTurns and advance, so the state between two calls can be checked exactly. Completions passed
 * to finish land in one list, which shows both the reported value and how often it was reported.
 */
#include <help/AiLoadingAnimationView.h>
#include <help/AvatarLoadingAnimation.h>
#include <help/CartoonLoadingView.h>
#include <help/CutoutDoneLoadingAnimationView.h>
#include <help/DoubleBallLoadingView.h>
#include <help/LoadingAnimationView.h>

#include <media/AnimationPlayer.h>

#include <core/Bundle.h>
#include <gfx/Image.h>
#include <ui/Layer.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace help {
namespace {

using LoopMode = media::AnimationView::LoopMode;

// A white 200 × 200 screen at scale 1.
class LoadingAnimationsTest : public testkit::ScreenTest {
protected:
    // The white background is what the cartoon test finds where its card leaves the view empty.
    LoadingAnimationsTest() : ScreenTest({200, 200}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        root->setBackgroundColor(gfx::Color::white());
        window().setRootView(root);
        runTurns(1);
    }

    // The tests compare this result with a player's animation by pointer, so they rely on the
    // shared cache returning the same object for the same file.
    static std::shared_ptr<media::AnimationPlayer> bundled(const char* folder, const char* name) {
        return media::AnimationPlayer::named(name, folder, core::Bundle::main());
    }

    // The callback holds the fixture by plain pointer, which is enough because the fixture
    // outlives the body of its test.
    media::AnimationView::Completion record() {
        return [this](bool finished) { completions.push_back(finished); };
    }

    std::shared_ptr<ui::View> root;
    std::vector<bool> completions;
};

TEST_F(LoadingAnimationsTest, EachMemberDrawsItsOwnFileWithItsContentMode) {
    struct Case {
        const char* type;
        // The views are built through functions returning the common base, so one loop can check
        // six unrelated types.
        std::function<std::shared_ptr<foundation::AnimationView>(gfx::Rect)> make;
        const char* folder;
        const char* name;
        ui::ContentMode mode;
        bool playsAtCreation;
        // The size drawn inside a 100 × 40 view: square canvases fill it (and are cropped), the wide
        // cartoon card fits inside it.
        gfx::Size drawn;
    };
    // For a square canvas in a 100 × 40 view, fill scales to the longer side and gives 100 × 100.
    // The card is twice as wide as high, so fit is bound by the height and gives 80 × 40.
    const auto fill = ui::ContentMode::ScaleAspectFill;
    const Case cases[] = {
        {"AiLoadingAnimationView",
         [](gfx::Rect r) { return ui::make<AiLoadingAnimationView>(r); },
         "Cutout/ai",
         "ai_loading",
         fill,
         false,
         {100, 100}},
        {"CutoutDoneLoadingAnimationView",
         [](gfx::Rect r) { return ui::make<CutoutDoneLoadingAnimationView>(r); },
         "Cutout/save",
         "loading",
         fill,
         true,
         {100, 100}},
        {"AvatarLoadingAnimation",
         [](gfx::Rect r) { return ui::make<AvatarLoadingAnimation>(r); },
         "Loading",
         "avatar_loading",
         fill,
         true,
         {100, 100}},
        {"DoubleBallLoadingView",
         [](gfx::Rect r) { return ui::make<DoubleBallLoadingView>(r); },
         "Loading",
         "double_ball_loading",
         fill,
         true,
         {100, 100}},
        {"LoadingAnimationView",
         [](gfx::Rect r) { return ui::make<LoadingAnimationView>(r); },
         "Loading",
         "loading",
         fill,
         true,
         {100, 100}},
        {"CartoonLoadingView",
         [](gfx::Rect r) { return ui::make<CartoonLoadingView>(r); },
         "Loading",
         "cartoon_loading",
         ui::ContentMode::ScaleAspectFit,
         true,
         {80, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto view = c.make({0, 0, 100, 40});
        const auto& player = *view->animationView();
        // Needed before the comparison below, since two null pointers would count as equal and a
        // missing file would pass. A failure here ends the whole test, including the cases still
        // to come.
        ASSERT_NE(player.animation(), nullptr);
        EXPECT_EQ(player.animation(), bundled(c.folder, c.name));
        EXPECT_EQ(player.contentMode(), c.mode);
        EXPECT_EQ(player.loopMode(), LoopMode::Loop);
        // Read before the view joins the window, so the value reflects creation alone and not the
        // effect of being shown.
        EXPECT_EQ(player.isAnimationPlaying(), c.playsAtCreation);
        EXPECT_EQ(player.backgroundBehavior(), media::AnimationView::BackgroundBehavior::PauseAndRestore);
        root->addSubview(view);
        runTurns(1);
        // The layer gets its picture during the turn just run. At scale 1 its pixel size equals
        // the drawn size in points, which may exceed the view's own 100 × 40.
        auto contents = player.layer()->contents();
        ASSERT_NE(contents, nullptr);
        EXPECT_EQ(contents->pixelWidth(), int(c.drawn.width));
        EXPECT_EQ(contents->pixelHeight(), int(c.drawn.height));
        // Leaves the root empty for the next case.
        view->removeFromSuperview();
    }
}

TEST_F(LoadingAnimationsTest, TheCartoonSpinnerShowsItsWholeWideCardInASquare) {
    auto cartoon = ui::make<CartoonLoadingView>(gfx::Rect{0, 0, 100, 100});
    auto plain = ui::make<LoadingAnimationView>(gfx::Rect{100, 0, 100, 100});
    // Keeps the plain spinner's drawing to x 100 to 200, so the samples below, at x 2 to 98, come
    // from the cartoon view alone.
    plain->setClipsToBounds(true);
    root->addSubview(cartoon);
    root->addSubview(plain);
    runTurns(1);
    // The card spans the whole width at mid-height and leaves the top and bottom quarters empty.
    const testkit::Pixel card{255, 228, 236, 255};
    // In a 100-point square the card is 100 × 50 and covers y 25 to 75. Samples at x 2 and 98
    // would miss a card that was drawn narrower, and those at y 10 and 90 would hit one that was
    // cropped to fill.
    EXPECT_TRUE(pixelNear({2, 50}, card, 6));
    EXPECT_TRUE(pixelNear({98, 50}, card, 6));
    EXPECT_TRUE(pixelNear({50, 10}, testkit::white));
    EXPECT_TRUE(pixelNear({50, 90}, testkit::white));
}

// Two identical views show the two ways to start: a call to play on the player, or
// setHidden(false) on the view.
TEST_F(LoadingAnimationsTest, TheAiLoadingViewWaitsForItsOwner) {
    auto byPlayer = ui::make<AiLoadingAnimationView>(gfx::Rect{0, 0, 100, 100});
    auto byShowing = ui::make<AiLoadingAnimationView>(gfx::Rect{100, 0, 100, 100});
    EXPECT_EQ(byPlayer->accessibilityHint(), "AI Loading Animation");
    root->addSubview(byPlayer);
    root->addSubview(byShowing);
    // Half a second in the window must pass without any progress, so being added to a parent does
    // not start the animation.
    advance(0.5);
    EXPECT_FALSE(byPlayer->animationView()->isAnimationPlaying());
    EXPECT_DOUBLE_EQ(byPlayer->animationView()->currentProgress(), 0);

    byPlayer->animationView()->play();
    byShowing->setHidden(false);
    advance(0.5);
    EXPECT_TRUE(byPlayer->animationView()->isAnimationPlaying());
    EXPECT_TRUE(byShowing->animationView()->isAnimationPlaying());
    // More than 0.4 of the loop after half a second means that one round takes less than 1.25
    // seconds.
    EXPECT_GT(byShowing->animationView()->currentProgress(), 0.4);
}

TEST_F(LoadingAnimationsTest, FinishPlaysTheClosingAnimationOnceAndReportsItsEnd) {
    auto view = ui::make<AiLoadingAnimationView>(gfx::Rect{0, 0, 100, 100});
    root->addSubview(view);
    view->animationView()->play();
    advance(0.3);
    view->finish(record());
    // No turn has run since finish, so the swap of the file, the loop mode and the position must
    // happen inside that call.
    EXPECT_EQ(view->animationView()->animation(), bundled("Cutout/ai", "ai_end"));
    EXPECT_EQ(view->animationView()->loopMode(), LoopMode::PlayOnce);
    EXPECT_EQ(view->animationView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    EXPECT_EQ(view->animationView()->currentProgress(), 0) << "it starts from its first frame";
    // Nothing is reported at 0.75 seconds but the report is there at 0.85, so the closing
    // animation ends between the two.
    advance(0.75);
    EXPECT_TRUE(completions.empty());
    advance(0.1);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
    // The further two seconds would reveal a second report or a return to the loop.
    advance(2);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
    EXPECT_FALSE(view->animationView()->isAnimationPlaying());
}

TEST_F(LoadingAnimationsTest, HidingTheViewDuringTheClosingAnimationReportsItUnfinishedOnce) {
    auto view = ui::make<AiLoadingAnimationView>(gfx::Rect{0, 0, 100, 100});
    root->addSubview(view);
    view->finish(record());
    advance(0.3);
    // The list is checked with no turn in between, so hiding has to report from within setHidden
    // itself.
    view->setHidden(true);
    EXPECT_EQ(completions, (std::vector<bool>{false}));
    // Showing the view again is also a way to start it, so this checks that a completion already
    // used is not called a second time.
    view->setHidden(false);
    advance(2);
    EXPECT_EQ(completions, (std::vector<bool>{false}));
}

} // namespace
} // namespace help
