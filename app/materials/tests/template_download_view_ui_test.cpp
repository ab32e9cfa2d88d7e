/*
 * Drives the download progress bar on a manual clock and checks how the download view lays out its
 * cover. makeBar() counts completions, advanceTo() moves the time and barWidth() reads what is
 * drawn. The bar creeps forward by itself, holds at 90 percent until progress 1 is reported, then
 * hides and calls its completion once.
 */
#include <materials/Template/DownloadProgressView.h>
#include <materials/Template/TemplateDownloadView.h>

#include <foundation/NetworkImageView.h>

#include <testkit/ManualClockTest.h>

#include <core/RunLoop.h>
#include <ui/Layer.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace materials {

namespace {

class DownloadProgressTest : public testkit::ManualClockTest {
protected:
    // A 300 × 4 bar, made now (its timer starts with it).
    std::shared_ptr<DownloadProgressView> makeBar() {
        auto bar = ui::make<DownloadProgressView>(gfx::Rect{0, 0, 300, 4});
        bar->setCompletion([this] { ++m_completions; });
        return bar;
    }
    // Moves the clock in small steps to `seconds` after the bar was made.
    void advanceTo(double seconds) {
        // A step that would pass `seconds` isn't taken, so rounding can leave the clock up to one
        // step short; the tests therefore check a little before and after a deadline.
        while (m_now + 0.005 <= seconds) {
            advance(0.005);
            m_now += 0.005;
        }
    }
    double barWidth(const DownloadProgressView& bar) const { return bar.progressLayer()->frame().width(); }

    int m_completions{0};
    // Counts just the time moved by advanceTo(); a direct advance() leaves it behind.
    double m_now{0};
};

TEST_F(DownloadProgressTest, WithoutAReportHoldsAtNinetyPercentForEver) {
    auto bar = makeBar();
    EXPECT_TRUE(bar->isHidden());
    advanceTo(0.02);
    EXPECT_FALSE(bar->isHidden());
    // One tick adds 0.01, which is 3 of the 300 points.
    EXPECT_NEAR(barWidth(*bar), 3, 1e-9);
    advanceTo(1.4);
    EXPECT_NEAR(barWidth(*bar), 270, 1e-9);
    advanceTo(30);
    EXPECT_NEAR(barWidth(*bar), 270, 1e-9);
    // The timer's own value passes 1 while the drawn width stays at 270.
    EXPECT_GT(bar->timerProgress(), 1);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(m_completions, 0);
}

TEST_F(DownloadProgressTest, AHoldingBarLeavesTheRunLoopAsleepUntilTheFullReport) {
    auto bar = makeBar();
    advanceTo(1.5);
    ASSERT_NEAR(barWidth(*bar), 270, 1e-9);
    int turns = 0;
    const auto observer = loop().addObserver(core::TurnPhase::Input, [&turns] { ++turns; });
    advance(10);
    // The observer refers to the local counter and would also count the turns caused by the report
    // below, so it goes first.
    loop().removeObserver(observer);
    EXPECT_EQ(turns, 0) << "a bar that does not move woke the run loop";
    // The creeping value went on with the clock all the same: 11.5 s of ticks.
    EXPECT_NEAR(bar->timerProgress(), 11.5 / DownloadProgressView::tickInterval * 0.01, 0.011);
    bar->setMaxProgress(1);
    advance(0.02);
    EXPECT_EQ(m_completions, 1);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(DownloadProgressTest, AnEarlyReportRunsOnAtItsPaceAndCompletesOnceAtOneAndAHalfSeconds) {
    auto bar = makeBar();
    advanceTo(0.5);
    bar->setMaxProgress(1);
    // Just before the end the bar is wider than 270, so an early full report lifts the hold
    // without speeding up the bar.
    advanceTo(1.49);
    EXPECT_EQ(m_completions, 0);
    EXPECT_GT(barWidth(*bar), 270);
    advanceTo(1.51);
    EXPECT_EQ(m_completions, 1);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_NEAR(barWidth(*bar), 300, 1e-9);
    advanceTo(3);
    EXPECT_EQ(m_completions, 1);
}

TEST_F(DownloadProgressTest, OnlyAFullReportEndsTheHold) {
    auto bar = makeBar();
    advanceTo(2);
    // 0.95 is above the hold but isn't full, so the width stays at 270.
    bar->setMaxProgress(0.95);
    advanceTo(3);
    EXPECT_NEAR(barWidth(*bar), 270, 1e-9);
    EXPECT_EQ(m_completions, 0);
    bar->setMaxProgress(1);
    advanceTo(3.02);
    EXPECT_EQ(m_completions, 1);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(DownloadProgressTest, ABarWithoutCompletionHidesAndWaitsForOne) {
    auto bar = ui::make<DownloadProgressView>(gfx::Rect{0, 0, 300, 4});
    bar->setMaxProgress(1);
    advanceTo(1.6);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_GE(bar->timerProgress(), 1);
    // The bar has already finished and hidden itself; a completion set this late is still called.
    bar->setCompletion([this] { ++m_completions; });
    advanceTo(1.7);
    EXPECT_EQ(m_completions, 1);
}

TEST_F(DownloadProgressTest, ABarThatGoesAwayStopsTicking) {
    std::weak_ptr<DownloadProgressView> weak;
    {
        auto bar = makeBar();
        // With a full report, a timer that outlived the bar would complete within the two seconds
        // below.
        bar->setMaxProgress(1);
        weak = bar;
    }
    // Expires only if nothing else, such as the timer, owns the bar.
    EXPECT_TRUE(weak.expired());
    advanceTo(2);
    EXPECT_EQ(m_completions, 0);
}

TEST_F(DownloadProgressTest, CoverIsFittedAndCentredWithTheBarUnderItAcrossTheWholeView) {
    struct Case {
        double aspect;
        gfx::Rect view;
        gfx::Rect cover;
    };
    // The aspect is width by height. For 3 in a 100 by 100 view the height 33.3 becomes 34, and
    // the top is (100 - 34) / 2 = 33.
    const std::vector<Case> cases{
        {2, {0, 0, 300, 300}, {0, 75, 300, 150}},
        {0.5, {0, 0, 300, 300}, {75, 0, 150, 300}},
        {1, {0, 0, 300, 200}, {50, 0, 200, 200}},
        // Sides are rounded up.
        {3, {0, 0, 100, 100}, {0, 33, 100, 34}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.aspect);
        auto cover = ui::make<TemplateDownloadView>(test.view);
        cover->setAspect(test.aspect);
        cover->layoutIfNeeded();
        EXPECT_EQ(cover->accessibilityLabel(), "Template Download Progress");
        EXPECT_EQ(cover->imageView()->frame(), test.cover);
        // The bar ignores the cover's width: for aspect 0.5 the cover is 150 wide at x 75, yet the
        // bar runs from 0 to 300.
        EXPECT_EQ(cover->progress()->frame(), (gfx::Rect{0, test.cover.maxY(), test.view.width(), 4}));
    }
}

} // namespace

} // namespace materials
