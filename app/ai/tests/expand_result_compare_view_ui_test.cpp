/*
 * Drives the view that compares an expanded image with its input, using simulated touches, a
 * manually advanced clock and rendered pixels. The fixture presents one view holding a red result
 * and a green input, so the colour at a point tells which picture is showing there. The tests swap
 * pictures with show(), hold the compare button with press() and let go with release(), then read
 * back frames, mask paths, the percentage label and the flash. Points in the view's own
 * coordinates go through inWindow() before a pixel is read.
 */
#include "support/SnapshotFile.h"

#include <ai/expand/ExpandResultCompareView.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/Path.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace ai {
namespace {

// Constructed during static initialisation, before the first test runs, and kept until the program
// exits.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Writes four bytes for each pixel in the order red, green, blue, alpha. A picture that is not
// opaque gets alpha 200 and is also flagged as such to fromPixels, so the bytes and the flag
// agree.
std::shared_ptr<gfx::Image> solid(int width, int height, testkit::Pixel colour, bool opaque = true) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {std::uint8_t(colour.r), std::uint8_t(colour.g), std::uint8_t(colour.b),
                                     std::uint8_t(opaque ? 255 : 200)});
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, opaque);
}

// The view stands at (0, 100) in the window, 300 × 300 points, on black.
constexpr gfx::Point kOrigin{0, 100};
// The compare button's centre, in the window: 16 points in from the bottom-right corner.
constexpr gfx::Point kButton{300 - 16 - 23, 100 + 300 - 16 - 23};

class ExpandResultCompareViewTest : public testkit::ScreenTest {
protected:
    ExpandResultCompareViewTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        auto root = ui::make<ui::ViewController>();
        present(root);
        view = ui::make<ExpandResultCompareView>(gfx::Rect{kOrigin.x, kOrigin.y, 300, 300});
        view->setBackgroundColor(gfx::Color::black());
        root->view()->addSubview(view);
        // The input covers 270 to 810 of a 1080 canvas. Shown at 300 / 1080, that square becomes
        // (75, 75, 150, 150), the numbers that the frame and pixel checks below rest on.
        show(solid(1080, 1080, testkit::red), solid(540, 540, testkit::green), {270, 270, 540, 540});
    }

    // The canvas size is read from the result before the pointer is moved away; the other order
    // would read through an empty pointer. The properties are plain assignments, so the layout is
    // requested explicitly and given one turn to run.
    void show(std::shared_ptr<gfx::Image> result, std::shared_ptr<gfx::Image> input, gfx::Rect frame) {
        view->canvasSize = result->size();
        view->resultImageView()->setImage(std::move(result));
        view->originalImageView()->setImage(std::move(input));
        view->imageFrame = frame;
        view->setNeedsLayout();
        runTurns(1);
    }
    static gfx::Point inWindow(gfx::Point p) { return {p.x + kOrigin.x, p.y + kOrigin.y}; }

    void press() { host().sendTouches({{kFinger, ui::Touch::Phase::Began, kButton}}); }
    // Lifts the finger at `point` (window), after moving it there.
    void release(gfx::Point point = kButton) {
        // The finger rests for 0.05 s first, so that the press has a duration. The Moved event
        // carries it to the final point before it is lifted there, which lets a test end the touch
        // outside the button.
        advance(0.05);
        host().sendTouches({{kFinger, ui::Touch::Phase::Moved, point}});
        host().sendTouches({{kFinger, ui::Touch::Phase::Ended, point}});
    }

    static constexpr std::int64_t kFinger = 5;
    std::shared_ptr<ExpandResultCompareView> view;
};

TEST_F(ExpandResultCompareViewTest, TheInputSitsWhereItLiesInTheResult) {
    EXPECT_EQ(view->resultImageView()->frame(), (gfx::Rect{0, 0, 300, 300}));
    EXPECT_EQ(view->originalImageView()->frame(), (gfx::Rect{75, 75, 150, 150}));
    EXPECT_EQ(view->imageMaskLayer()->path().bounds(), (gfx::Rect{75, 75, 150, 150}));
    EXPECT_EQ(view->compareButton()->frame(), (gfx::Rect{238, 238, 46, 46}));
    // The generated border: the result without the input's square.
    const auto generated = view->animationMaskLayer()->path();
    // The mask has a hole where the input lies. (10, 10) and (290, 200) are in the border, (150,
    // 150) is the middle of the hole, and (76, 224) is one point inside its lower left corner,
    // since the hole runs from 75 to 225.
    EXPECT_TRUE(generated.contains({10, 10}));
    EXPECT_TRUE(generated.contains({290, 200}));
    EXPECT_FALSE(generated.contains({150, 150}));
    EXPECT_FALSE(generated.contains({76, 224}));

    struct Case {
        gfx::Size result;
        gfx::Rect container;
        gfx::Rect shown;
    };
    // An empty container stands for the whole view: 1000 × 500 is fitted to 300 × 150 and centred
    // at y = (300 - 150) / 2 = 75. With a container given, the picture takes its size from it but
    // stays centred on the view's own middle, (150, 150), and a container under one point shrinks
    // it to nothing.
    const Case cases[] = {
        {{1000, 500}, {}, {0, 75, 300, 150}},
        {{500, 1000}, {}, {75, 0, 150, 300}},
        {{700, 1000}, {}, {45, 0, 210, 300}}, // whole points on the narrow side
        {{1000, 500}, {10.4, 20.6, 200.2, 100.9}, {50.5, 100, 199, 100}},
        {{1000, 500}, {10.6, 10.6, 0.2, 0.2}, {150, 150, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.result.width << " × " << c.result.height);
        view->containerBounds = c.container;
        show(solid(int(c.result.width), int(c.result.height), testkit::red), solid(10, 10, testkit::green),
             {0, 0, 10, 10});
        EXPECT_EQ(view->resultImageView()->frame(), c.shown);
    }
}

TEST_F(ExpandResultCompareViewTest, HoldingTheButtonLeavesOnlyTheInputsArea) {
    view->setScale(1.25);
    runTurns(1);
    // (20, 60) lies in the generated border and (150, 150) in the input's area. Both are red
    // because the result covers the input when nothing is pressed.
    EXPECT_TRUE(pixelNear(inWindow({20, 60}), testkit::red));
    EXPECT_TRUE(pixelNear(inWindow({150, 150}), testkit::red));
    EXPECT_TRUE(snapshot(testing::snapshotFile("expand_result_compare_view")));

    press();
    EXPECT_TRUE(pixelNear(inWindow({20, 60}), testkit::black));
    // Still red, not green: the result itself stays visible here, cut down to the input's square,
    // instead of giving way to the input picture. The square starts at 75, so 76 is inside it and
    // 73 is outside.
    EXPECT_TRUE(pixelNear(inWindow({150, 150}), testkit::red));
    EXPECT_TRUE(pixelNear(inWindow({76, 76}), testkit::red));
    EXPECT_TRUE(pixelNear(inWindow({73, 150}), testkit::black));
    EXPECT_TRUE(view->scaleLabel()->isHidden());
    // Released away from the button: the result comes back.
    release({150, 600});
    EXPECT_TRUE(pixelNear(inWindow({20, 60}), testkit::red));
    EXPECT_FALSE(view->resultImageView()->isHidden());
    EXPECT_FALSE(view->scaleLabel()->isHidden());

    press();
    release();
    EXPECT_TRUE(pixelNear(inWindow({20, 60}), testkit::red));
}

TEST_F(ExpandResultCompareViewTest, AFlaggedResultOrAnInputWithAlphaHidesTheResult) {
    struct Case {
        bool nsfw;
        bool inputOpaque;
        bool hidden;
    };
    // Either condition alone is enough to hide the result while the button is held; with neither,
    // it stays and is masked.
    const Case cases[] = {{true, true, true}, {false, false, true}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nsfw " << c.nsfw << ", opaque " << c.inputOpaque);
        view->forceShowOriginalImage = c.nsfw;
        show(solid(1080, 1080, testkit::red), solid(540, 540, testkit::green, c.inputOpaque),
             {270, 270, 540, 540});
        press();
        EXPECT_EQ(view->resultImageView()->isHidden(), c.hidden);
        if (c.hidden) {
            // Full green at alpha 200 over the black background comes to about 200, which is 55
            // short of 255. The tolerance of 60 lets that through as well as the opaque case.
            EXPECT_TRUE(pixelNear(inWindow({150, 150}), {0, 255, 0, 255}, 60));
        }
        release();
        EXPECT_FALSE(view->resultImageView()->isHidden());
        EXPECT_TRUE(pixelNear(inWindow({150, 150}), testkit::red));
    }
}

TEST_F(ExpandResultCompareViewTest, TheLabelShowsThePercentage) {
    struct Case {
        std::optional<double> scale;
        const char* text;
    };
    // The percentage is cut off, not rounded: 1.999 gives 199%, and 200% appears at exactly 2.
    const Case cases[] = {{1.75, "175%"}, {1.25, "125%"}, {1.999, "199%"}, {2, "200%"}, {1, "100%"}};
    for (const auto& c : cases) {
        view->setScale(c.scale);
        runTurns(1);
        EXPECT_FALSE(view->scaleLabel()->isHidden());
        EXPECT_EQ(view->scaleLabel()->text(), c.text);
        const auto frame = view->scaleLabel()->frame();
        EXPECT_EQ(frame.origin, (gfx::Point{8, 8}));
        EXPECT_EQ(frame.height(), 22);
        EXPECT_GT(frame.width(), 16);
    }
    // Without a scale there is no label. Letting go of the button normally brings the label back,
    // so the press and release check that it does not reappear when there is nothing to show.
    view->setScale(std::nullopt);
    EXPECT_TRUE(view->scaleLabel()->isHidden());
    press();
    release();
    EXPECT_TRUE(view->scaleLabel()->isHidden());
}

TEST_F(ExpandResultCompareViewTest, TheFlashPulsesTwiceInASecondThenCleansUp) {
    auto layer = view->animationMaskLayer();
    // The mask layer has to be put into a layer tree by the caller; flashLayer is handed just the
    // layer, the total time, the time of one pulse and the completion.
    view->resultImageView()->layer()->addSublayer(layer);
    int completions = 0;
    ExpandResultCompareView::flashLayer(*layer, 1, 0.5, [&] { ++completions; });
    runTurns(1);
    struct Step {
        double at;
        double opacity;
    };
    // 0 → 0.3 → 0 in half a second, then the same backwards.
    const Step steps[] = {{0.125, 0.15}, {0.25, 0.3}, {0.5, 0}, {0.625, 0.15}, {0.75, 0.3}, {0.875, 0.15}};
    double now = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        // The table holds times since the start while advance() takes a step, so the difference is
        // passed on. From 0.25 to 0.5, for example, the clock moves 0.25 s.
        advance(step.at - now);
        now = step.at;
        EXPECT_NEAR(layer->presentation().opacity, step.opacity, 1e-6);
    }
    // At 0.9 s the animation is still running and nothing has been reported. The next 0.2 s carry
    // the clock to 1.1, past the end at 1 s.
    advance(0.9 - now);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(layer->hasAnimations());
    advance(0.2);
    runTurns(1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(layer->presentation().opacity, 0);
    // Letting everything come to rest shows that the completion is not called a second time.
    settle();
    EXPECT_EQ(completions, 1);
}

} // namespace
} // namespace ai
