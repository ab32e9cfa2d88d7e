/*
 * These tests drive a slider with synthetic touches in a window and check three things together:
 * the positions it stores, the frames and text it shows, and the values it reports. The fixture
 * places the slider, records reported values and swaps in haptics that count calls. A test first
 * configures a range, a start and a value, then sends touches through the host. Positions run from
 * 0 to 1 along the thumb's travel, while reported values are in the configured range and the label
 * counts hundredths from the start.
 */
#include <foundation/AdjustSliderView.h>

#include <testkit/ScreenTest.h>

#include <media/RecordingHaptics.h>

#include <ui/Label.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <vector>

namespace foundation {

namespace {

using Phase = ui::Touch::Phase;

// A 245-point-wide slider at (20, 300): the thumb travels U = 245 − 29 − 16 = 200 points, so a touch at
// x = 8 + 200 p (view space) puts it at position p; the track and the start dot use 245 − 29 = 216.
class AdjustSliderTest : public testkit::ScreenTest {
protected:
    // The recorder is installed before a slider exists and taken out again in the destructor, so
    // one test's calls do not reach the next test's count.
    AdjustSliderTest() { media::Haptics::setShared(m_haptics); }
    ~AdjustSliderTest() override { media::Haptics::setShared(nullptr); }

    // Reported values collect in m_reported from here on, so a test can also show that configure
    // reports nothing. The run loop turns before the slider is returned, and tests then read
    // frames straight after configure.
    std::shared_ptr<AdjustSliderView> addSlider(double width = 245) {
        auto slider = ui::make<AdjustSliderView>(gfx::Rect{20, 300, width, 30});
        slider->setValueChanged([this](double value) { m_reported.push_back(value); });
        window().addSubview(slider);
        runTurns();
        return slider;
    }
    // Window coordinates: the slider's origin of 20 is added to the view-space x, and 315 is the
    // middle of its height, 300 + 30 / 2. Position 0.5 gives x = 128.
    static gfx::Point at(double position) { return {20 + 8 + 200 * position, 315}; }
    void touch(Phase phase, gfx::Point point) { host().sendTouches({{m_touchId, phase, point}}); }
    void lift(gfx::Point point) {
        touch(Phase::Ended, point);
        // A finished touch gives up its identifier, so the next Began belongs to a new touch.
        ++m_touchId;
    }

    std::shared_ptr<media::RecordingHaptics> m_haptics = std::make_shared<media::RecordingHaptics>();
    std::vector<double> m_reported;
    std::int64_t m_touchId{1};
};

} // namespace

TEST_F(AdjustSliderTest, TwoSidedRangeShowsTheDistanceFromTheStart) {
    auto slider = addSlider();
    slider->configure(-1, 1, 0, 0);
    EXPECT_EQ(slider->startProgress(), 0.5);
    EXPECT_FALSE(slider->startPointView()->isHidden());
    // The start dot sits at 0.5 × 216 = 108 and the thumb at 8 + 200 × 0.5 = 108, so at the middle
    // both centres coincide and the bar between them has no width.
    EXPECT_EQ(slider->startPointView()->center(), (gfx::Point{108, 15}));
    EXPECT_EQ(slider->valueIndicatorView()->bounds().size.width, 0);
    EXPECT_EQ(slider->valueLabel()->text(), "0");
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{108, 15}));
    EXPECT_EQ(slider->backgroundView()->frame(), (gfx::Rect{0, 14, 216, 2}));
    EXPECT_EQ(slider->valueLabel()->frame(), (gfx::Rect{216, 0, 29, 30}));
    EXPECT_TRUE(m_reported.empty()) << "configuring tells nobody";

    // View x 244 would be position (244 − 8) / 200 = 1.18, which is clamped to 1. The label then
    // shows (1 − 0.5) × 100 = 50.
    touch(Phase::Began, {20 + 244, 315}); // the far right
    lift({20 + 244, 315});
    EXPECT_EQ(slider->progressValue(), 1);
    EXPECT_EQ(slider->valueLabel()->text(), "50");
    // One entry for Began and Ended together: lifting at the same place reports nothing more.
    EXPECT_EQ(m_reported, (std::vector<double>{1.0}));
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{208, 15}));
    // The bar runs from the start dot's centre to the right end of the track.
    EXPECT_EQ(slider->valueIndicatorView()->frame(), (gfx::Rect{108, 14, 108, 2}));

    touch(Phase::Began, {20, 315}); // the far left: the bar turns to the left
    lift({20, 315});
    EXPECT_EQ(slider->valueLabel()->text(), "-50");
    EXPECT_EQ(slider->valueIndicatorView()->frame(), (gfx::Rect{0, 14, 108, 2}));
    EXPECT_EQ(m_reported.back(), -1.0);
}

TEST_F(AdjustSliderTest, OneSidedRangeHidesTheStartDot) {
    auto slider = addSlider();
    slider->configure(0, 1, 0, 0.4);
    EXPECT_TRUE(slider->startPointView()->isHidden());
    EXPECT_EQ(slider->valueLabel()->text(), "40");
    // With the start at the minimum, the bar grows from the left end of the track, and the label
    // is the plain percentage, 0.4 as 40.
    EXPECT_EQ(slider->valueIndicatorView()->frame().minX(), 0);
    touch(Phase::Began, at(1));
    lift(at(1));
    EXPECT_EQ(slider->valueLabel()->text(), "100");
    slider->configure(-1, 0, 0, 0);
    EXPECT_TRUE(slider->startPointView()->isHidden()) << "the start at the maximum";
}

TEST_F(AdjustSliderTest, ReportsThePositionRoundedDownToHundredths) {
    auto slider = addSlider();
    slider->configure(-100, 100, 0, 0);
    touch(Phase::Began, at(0.737));
    lift(at(0.737));
    ASSERT_EQ(m_reported.size(), 1u);
    // Position 0.737 becomes 0.73, so the value is −100 + 0.73 × 200 = 46 and the label 73 − 50 =
    // 23. Rounding to nearest would give 48 and 24.
    EXPECT_NEAR(m_reported[0], 46, 1e-9);
    EXPECT_EQ(slider->valueLabel()->text(), "23");
}

TEST_F(AdjustSliderTest, TicksWhenATouchComesBackToTheStart) {
    auto slider = addSlider();
    slider->configure(-1, 1, 0, 0); // start position 0.5
    auto ticks = [&] { return m_haptics->impactCount(); };
    touch(Phase::Began, at(0.6));
    EXPECT_EQ(ticks(), 0);
    touch(Phase::Moved, at(0.505));
    EXPECT_EQ(ticks(), 1);
    touch(Phase::Moved, at(0.495));
    // Staying near the start counts as one arrival. Only after moving out to 0.53 does the return
    // to 0.5 tick again.
    EXPECT_EQ(ticks(), 1);
    touch(Phase::Moved, at(0.53));
    touch(Phase::Moved, at(0.5));
    EXPECT_EQ(ticks(), 2);
    // Jumping across the start without landing near it gives none.
    touch(Phase::Moved, at(0.7));
    touch(Phase::Moved, at(0.3));
    EXPECT_EQ(ticks(), 2);
    lift(at(0.3));
    // One report for Began and one for each of the six moves; the lift adds none.
    EXPECT_EQ(m_reported.size(), 7u);
    for (const auto& call : m_haptics->calls()) {
        if (call.kind == media::RecordingHaptics::Call::Kind::Impact) {
            EXPECT_EQ(call.style, media::Haptics::ImpactStyle::Light);
        }
    }
}

TEST_F(AdjustSliderTest, TooNarrowViewIgnoresTouches) {
    auto slider = addSlider(40); // 40 − 29 − 16 < 0
    slider->configure(-1, 1, 0, 0.5);
    const gfx::Point thumb = slider->indicatorView()->center();
    touch(Phase::Began, {20 + 5, 315});
    touch(Phase::Moved, {20 + 30, 315});
    lift({20 + 30, 315});
    EXPECT_TRUE(m_reported.empty());
    EXPECT_EQ(slider->indicatorView()->center(), thumb);
    // The value 0.5 in −1…1 is position (0.5 + 1) / 2 = 0.75. It is kept although the travel of −5
    // points leaves no room to place the thumb.
    EXPECT_EQ(slider->progressValue(), 0.75) << "stored, not shown";
}

TEST_F(AdjustSliderTest, EmptyOrReversedRangeKeepsThePositions) {
    auto slider = addSlider();
    slider->configure(-1, 1, 0, 0.5);
    const double progress = slider->progressValue();
    // An empty range would divide by zero, and the reversed one would turn 0.3 into (0.3 − 2) / −4
    // = 0.425. Both must leave the earlier 0.75 alone.
    for (auto [minimum, maximum] : {std::pair{1.0, 1.0}, std::pair{2.0, -2.0}}) {
        slider->configure(minimum, maximum, 0, 0.3);
        EXPECT_EQ(slider->startProgress(), 0.5);
        EXPECT_EQ(slider->progressValue(), progress);
    }
}

} // namespace foundation
