/*
 * Drives a vertical slider with synthetic touches and direct property sets, then checks the stored
 * progress, the knob's position, the callbacks and the drawn pixels. One geometry rule runs
 * through the cases: the knob is as wide as the slider, and its centre travels over height minus
 * width, with progress 1 at the top and 0 at the bottom. Both callbacks write into the fixture, so
 * a test reads the progress reports and the count of finished gestures there. Touches report;
 * values set from code do not.
 */
#include <text/FontSizeSliderView.h>

#include <testkit/ScreenTest.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <vector>

namespace text {
namespace {

// The slider sits on a black card at (100, 100) of the window; touches are given in the slider's points.
class FontSizeSliderViewTest : public testkit::ScreenTest {
protected:
    static constexpr gfx::Point origin{100, 100};

    // Connects both callbacks before the pending turns run, so anything the slider reported during
    // its first layout would show up in the fixture too.
    std::shared_ptr<FontSizeSliderView> makeSlider(gfx::Size size) {
        auto card = ui::make<ui::View>(gfx::Rect{origin.x, origin.y, 60, 500});
        card->setBackgroundColor(gfx::Color::black());
        window().addSubview(card);
        auto slider = ui::make<FontSizeSliderView>(gfx::Rect{0, 0, size.width, size.height});
        card->addSubview(slider);
        slider->setProgressValueChanged([this](double progress) { reports.push_back(progress); });
        slider->setProgressValueChangedFinished([this] { ++finished; });
        runTurns();
        return slider;
    }

    // The x is fixed at 15, the middle of a 30 point wide slider, and the same finger is used
    // throughout, so successive calls form one gesture.
    void touch(ui::Touch::Phase phase, double y) {
        host().sendTouches({{finger, phase, {origin.x + 15, origin.y + y}}});
    }

    static constexpr std::int64_t finger = 7;
    std::vector<double> reports;
    int finished{0};
};

TEST_F(FontSizeSliderViewTest, TouchesMoveTheKnobAlongTheTriangleAndReportProgress) {
    auto slider = makeSlider({30, 230});
    struct Case {
        ui::Touch::Phase phase;
        double y;
        double knobY;
        double progress;
    };
    // The rows are consecutive steps of one drag, so their order matters. At 230 points high and
    // 30 wide the centre runs from 15 to 215, which makes progress (215 - y) / 200: y 115 gives
    // 0.5. The rows at -40 and 400 leave the slider, yet still report, held at the ends.
    const Case cases[] = {
        {ui::Touch::Phase::Began, 0, 15, 1},      {ui::Touch::Phase::Moved, 230, 215, 0},
        {ui::Touch::Phase::Moved, 115, 115, 0.5}, {ui::Touch::Phase::Moved, -40, 15, 1},
        {ui::Touch::Phase::Moved, 400, 215, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        const auto before = reports.size();
        touch(c.phase, c.y);
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_DOUBLE_EQ(reports.back(), c.progress);
        EXPECT_DOUBLE_EQ(slider->progressValue(), c.progress);
        EXPECT_DOUBLE_EQ(slider->indicatorView()->center().y, c.knobY);
        EXPECT_DOUBLE_EQ(slider->indicatorView()->center().x, 15);
    }
    EXPECT_EQ(finished, 0);

    const auto before = reports.size();
    // Lifting the finger only signals the finish; the last progress is not reported a second time.
    touch(ui::Touch::Phase::Ended, 400);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(reports.size(), before);

    // A tap sets the size at once, without a drag.
    touch(ui::Touch::Phase::Began, 115);
    // A cancelled touch counts as finished just like an ended one, which brings the total to two.
    touch(ui::Touch::Phase::Cancelled, 115);
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 0.5);
    EXPECT_EQ(finished, 2);
}

TEST_F(FontSizeSliderViewTest, SettingTheProgressClampsMovesTheKnobAndReportsNothing) {
    auto slider = makeSlider({30, 230});
    // Out of range values are clamped before they are stored. For 0.25 the knob lies at 15 + 0.75
    // * 200 = 165.
    const struct { double set, stored, knobY; } cases[] = {{1.4, 1, 15}, {-0.2, 0, 215}, {0.25, 0.25, 165}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        slider->setProgressValue(c.set);
        EXPECT_DOUBLE_EQ(slider->progressValue(), c.stored);
        EXPECT_DOUBLE_EQ(slider->indicatorView()->center().y, c.knobY);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(finished, 0);
}

TEST_F(FontSizeSliderViewTest, ResizingKeepsTheProgressAndReshapesKnobAndTriangle) {
    auto slider = makeSlider({30, 230});
    slider->setProgressValue(0.25);
    slider->setFrame({0, 0, 40, 440});
    // Lays out now, so that the checks below read the knob and the triangle at the new size.
    slider->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(slider->progressValue(), 0.25);
    EXPECT_EQ(slider->indicatorView()->bounds(), (gfx::Rect{0, 0, 40, 40}));
    EXPECT_DOUBLE_EQ(slider->indicatorView()->layer()->cornerRadius(), 20);
    // The travel is now 440 - 40 = 400 and starts at the new radius of 20, so the centre lands at
    // 320.
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{20, 20 + 0.75 * 400}));
    EXPECT_EQ(slider->backgroundLayer()->path().bounds(), (gfx::Rect{0, 0, 40, 440}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(FontSizeSliderViewTest, DrawsAGreyTriangleNarrowingDownwardsAndAWhiteKnob) {
    auto slider = makeSlider({30, 230});
    // At the top the knob covers y 0 to 30, which leaves the points sampled at 40, 150 and 200
    // free of it.
    slider->setProgressValue(1);
    runTurns();
    const auto image = snapshot();
    ASSERT_TRUE(image);
    const auto at = [&](double x, double y) { return pixelAt(*image, origin.x + x, origin.y + y); };
    const testkit::Pixel grey{191, 191, 191, 255};
    // Inside the triangle, below the knob.
    EXPECT_TRUE(pixelNear(*image, origin.x + 15, origin.y + 150, grey));
    // If the sides run straight from the full width to a point at the bottom, the left edge is
    // near x 2.6 here, so 6 is inside. At y 200 the triangle would span only about 13 to 17, which
    // leaves 3 and 27 on the card.
    EXPECT_TRUE(pixelNear(*image, origin.x + 6, origin.y + 40, grey));
    // Beside its narrow lower end: the card shows through.
    EXPECT_TRUE(pixelNear(*image, origin.x + 3, origin.y + 200, {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(*image, origin.x + 27, origin.y + 200, {0, 0, 0, 255}));
    // The knob at the top is a white disc: its centre is white, its corner square is not.
    EXPECT_TRUE(pixelNear(*image, origin.x + 15, origin.y + 15, {255, 255, 255, 255}));
    EXPECT_NE(at(0.5, 29.5), (testkit::Pixel{255, 255, 255, 255}));
}

TEST_F(FontSizeSliderViewTest, AViewNoTallerThanWideCentresTheKnobAndReportsNothing) {
    // Height minus width is zero, so no position can be turned into a progress. The set value is
    // still kept, while touches neither change it nor fire a callback.
    auto slider = makeSlider({30, 30});
    slider->setProgressValue(0.7);
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{15, 15}));
    touch(ui::Touch::Phase::Began, 5);
    touch(ui::Touch::Phase::Moved, 25);
    touch(ui::Touch::Phase::Ended, 25);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(finished, 0);
    EXPECT_DOUBLE_EQ(slider->progressValue(), 0.7);
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{15, 15}));
}

} // namespace
} // namespace text
