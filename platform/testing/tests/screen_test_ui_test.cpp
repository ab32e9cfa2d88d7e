/*
 * Tests the screen fixture on a simple screen with one tappable square: window size and clock,
 * then presenting, probing and tapping, then waiting for work posted by another thread. Positions
 * are in window units, and the probes sit close to the square's edges to catch errors in scaling.
 */
#include <testkit/ScreenTest.h>

#include <core/RunLoop.h>

#include <gfx/Color.h>

#include <ui/TapGestureRecognizer.h>
#include <ui/View.h>
#include <ui/ViewController.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace testkit {
namespace {

// A white screen with a red square at (20, 40) to (120, 140) that counts its taps.
class SquareScreen : public ui::ViewController {
public:
    void viewDidLoad() override {
        ui::ViewController::viewDidLoad();
        view()->setBackgroundColor(gfx::Color::white());
        square = ui::make<ui::View>(gfx::Rect{20, 40, 100, 100});
        square->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        square->addGestureRecognizer(
            ui::make<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { ++taps; }));
        view()->addSubview(square);
    }
    // Null until the view has loaded, which present() brings about.
    std::shared_ptr<ui::View> square;
    int taps{0};
};

class ScreenTestTest : public ScreenTest {};

TEST_F(ScreenTestTest, IsAPhoneSizedWindowOnAManualClock) {
    EXPECT_EQ(window().bounds().size, (gfx::Size{390, 844}));
    // 390 units at scale 3 make 1170 pixels.
    EXPECT_EQ(snapshot()->pixelWidth(), 1170);
    const double start = core::RunLoop::main().now();
    advance(0.5);
    // The clock moves by exactly the amount asked for, with no real waiting.
    EXPECT_DOUBLE_EQ(core::RunLoop::main().now(), start + 0.5);
}

TEST_F(ScreenTestTest, PresentsTapsAndProbesPixels) {
    auto screen = ui::make<SquareScreen>();
    present(screen);
    ASSERT_TRUE(screen->square->window());
    EXPECT_EQ(centerOf(*screen->square), (gfx::Point{70, 90}));
    EXPECT_TRUE(pixelNear({70, 90}, red));
    EXPECT_TRUE(pixelNear({10, 10}, white));
    EXPECT_FALSE(pixelNear({10, 10}, red));
    // x = 400 is pixel 1200, past the width of 1170.
    EXPECT_THROW(pixelAt({400, 10}), std::out_of_range);
    auto shot = snapshot();
    // At scale 3 the square covers pixels 60 to 359 across and 120 to 419 down. This point is
    // pixel (357, 417), just inside; the next is (363, 423), just outside.
    EXPECT_TRUE(pixelNear(*shot, 119, 139, red));
    EXPECT_EQ(pixelAt(*shot, 121, 141), white);

    tap(*screen->square);
    // Misses the square, so the count stays at 1.
    tap({200, 400});
    EXPECT_EQ(screen->taps, 1);
}

TEST_F(ScreenTestTest, RunUntilWaitsForWorkFromOtherThreads) {
    std::atomic<bool> done{false};
    // The worker only posts; the flag is set when the main loop runs the task, inside runUntil.
    std::thread worker([&] { core::RunLoop::main().post([&] { done = true; }); });
    EXPECT_TRUE(runUntil([&] { return done.load(); }, 10));
    worker.join();
    // A condition that never holds ends at the timeout with false.
    EXPECT_FALSE(runUntil([] { return false; }, 0.01));
}

} // namespace
} // namespace testkit
