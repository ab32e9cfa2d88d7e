/*
 * Draws a red result and a blue photo in one compared view and reads window pixels to find where
 * one gives way to the other. The fixture passes the pair with the result first and the photo
 * second. Each test then sets the progress or makes gestures, and checks colours, scale or offset.
 */
#include <ai/EnhancerComparedView.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <testkit/Pixels.h>
#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ai {
namespace {

const testkit::Pixel kRed{255, 0, 0, 255};
const testkit::Pixel kBlue{0, 0, 255, 255};

std::shared_ptr<gfx::Image> solid(int width, int height, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {red, green, blue, 255});
    }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
}

// The view fills a 300 × 400 area at the window's top left; the pictures are 300 × 200, so they fill
// its width, from y = 100 to 300.
class ComparedViewTest : public testkit::ScreenTest {
protected:
    ComparedViewTest() : ScreenTest({300, 400}, 1.0) {}

    void SetUp() override {
        auto screen = ui::make<ui::ViewController>();
        present(screen);
        view = ui::make<EnhancerComparedView>(gfx::Rect{0, 0, 300, 400});
        screen->view()->addSubview(view);
        view->setImages(EnhancerComparedView::Images{solid(30, 20, 255, 0, 0), solid(30, 20, 0, 0, 255)});
        runTurns(2);
    }

    // Progress is the share of the width, from the left, that shows the photo: 0.4 of 300 points
    // puts the edge at x = 120.
    void split(double progress) {
        view->setProgress(progress);
        view->updateMask();
        runTurns(1);
    }
    // The x of the first result (red) pixel on the row y in the window, or −1.
    int resultEdge(double y) {
        auto shot = snapshot();
        for (int x = 0; x < 300; ++x) {
            // Adding 0.5 samples the middle of the column, not the line between two pixels.
            if (testkit::near(pixelAt(*shot, x + 0.5, y), kRed, 40))
                return x;
        }
        return -1;
    }

    std::shared_ptr<EnhancerComparedView> view;
};

TEST_F(ComparedViewTest, TheSplitShowsThePhotoLeftAndTheResultRight) {
    EXPECT_EQ(view->containerView()->frame(), (gfx::Rect{0, 100, 300, 200}));
    struct Case {
        double progress;
        testkit::Pixel left;
        testkit::Pixel right;
    };
    // At 1.0 the photo covers everything, at 0.0 the result does; at 0.5 the samples at 140 and
    // 160 stand 10 points either side of the edge at 150.
    for (const auto& c : {Case{0.5, kBlue, kRed}, Case{1.0, kBlue, kBlue}, Case{0.0, kRed, kRed}}) {
        SCOPED_TRACE(c.progress);
        split(c.progress);
        EXPECT_TRUE(pixelNear({20, 200}, c.left));
        EXPECT_TRUE(pixelNear({140, 200}, c.left));
        EXPECT_TRUE(pixelNear({160, 200}, c.right));
        EXPECT_TRUE(pixelNear({280, 200}, c.right));
    }
    split(0.5);
    EXPECT_EQ(resultEdge(200), 150);
}

TEST_F(ComparedViewTest, PinchesSnapIntoTheZoomBoundsWhenTheFingersLift) {
    host().twoFingerDrag({100, 200}, {140, 200});
    ASSERT_NE(view->offset(), (gfx::Point{}));

    // Twelve times is past the upper bound, so the scale comes back to 10, while the offset stays
    // non-zero.
    pinch({150, 200}, 12);
    EXPECT_DOUBLE_EQ(view->scale(), 10);
    EXPECT_NE(view->offset(), (gfx::Point{}));

    pinch({150, 200}, 0.01);
    EXPECT_DOUBLE_EQ(view->scale(), 1);
    EXPECT_EQ(view->offset(), (gfx::Point{})) << "below the minimum the move goes too";

    pinch({150, 200}, 3);
    host().twoFingerDrag({100, 200}, {130, 220});
    ASSERT_GT(view->scale(), 1.5);
    // The double tap clears both zoom and move, down to an identity transform; the check above
    // makes sure there is a zoom to clear.
    tap({150, 200}, 2);
    EXPECT_DOUBLE_EQ(view->scale(), 1);
    EXPECT_EQ(view->offset(), (gfx::Point{}));
    EXPECT_EQ(view->containerView()->transform(), gfx::AffineTransform::identity());
}

TEST_F(ComparedViewTest, TheResultsEdgeStaysUnderTheSplitAfterZoomAndMove) {
    split(0.4);
    pinch({150, 200}, 2);
    host().twoFingerDrag({100, 200}, {170, 230});
    // Without a real zoom and move the edge would stand at 120 anyway, and the check below would
    // prove nothing.
    ASSERT_NE(view->offset(), (gfx::Point{}));
    ASSERT_GT(view->scale(), 1.5);
    runTurns(1);
    EXPECT_NEAR(resultEdge(200), 120, 1);
    // One finger moves nothing.
    auto offset = view->offset();
    drag({50, 200}, {250, 250});
    EXPECT_EQ(view->offset(), offset);
}

} // namespace
} // namespace ai
