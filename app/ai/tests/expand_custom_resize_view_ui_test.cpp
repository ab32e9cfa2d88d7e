#include "support/SnapshotFile.h"

#include <ai/expand/AIExpandCustomResizeView.h>

#include <foundation/Grid3X3.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ImageView.h>
#include <ui/ShapeLayer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/Path.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

std::shared_ptr<gfx::Image> solid(int width, int height) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {30, 120, 200, 255});
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
}

// The view stands at (0, 100) in the window, 300 × 400 points.
constexpr gfx::Point kOrigin{0, 100};
// A 2 : 1 image fits half the view's width: 150 × 75, centred at (150, 200).
constexpr gfx::Rect kDefaultImage{75, 162.5, 150, 75};

class ExpandCustomResizeViewTest : public testkit::ScreenTest {
protected:
    ExpandCustomResizeViewTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        auto root = ui::make<ui::ViewController>();
        present(root);
        view = ui::make<AIExpandCustomResizeView>(gfx::Rect{kOrigin.x, kOrigin.y, 300, 400});
        root->view()->addSubview(view);
        view->imageView()->setImage(solid(200, 100));
        view->expandSizeChanged = [this] { ++changes; };
        view->resizeFinished = [this] { ++finishes; };
        view->setNeedsLayout();
        runTurns(2);
    }

    static gfx::Point inWindow(gfx::Point p) { return {p.x + kOrigin.x, p.y + kOrigin.y}; }

    // One finger down at `points[0]` (view coordinates), through the others, and up. The pan begins at
    // the second point, so put that one just over 10 points past the first.
    void dragThrough(const std::vector<gfx::Point>& points) {
        const std::int64_t finger = 91;
        host().sendTouches({{finger, ui::Touch::Phase::Began, inWindow(points.front())}});
        for (std::size_t i = 1; i < points.size(); ++i) {
            advance(0.02);
            host().sendTouches({{finger, ui::Touch::Phase::Moved, inWindow(points[i])}});
        }
        advance(0.02);
        host().sendTouches({{finger, ui::Touch::Phase::Ended, inWindow(points.back())}});
        runTurns(1);
    }
    // Sets the border and image the user would have made.
    void place(gfx::Rect border, std::optional<gfx::Rect> image = std::nullopt) {
        view->borderResizeFrame = border;
        view->imageResizeFrame = image;
        view->setNeedsLayout();
        runTurns(1);
    }
    gfx::Rect border() const { return view->borderView()->frame(); }
    gfx::Rect image() const { return view->imageView()->frame(); }

    std::shared_ptr<AIExpandCustomResizeView> view;
    int changes{0};
    int finishes{0};
};

TEST_F(ExpandCustomResizeViewTest, TheDefaultCanvasIsTheImageFittedIntoHalfTheView) {
    EXPECT_EQ(image(), kDefaultImage);
    EXPECT_EQ(border(), kDefaultImage);
    EXPECT_EQ(view->gridView()->frame(), kDefaultImage);
    EXPECT_EQ(view->backgroundView()->frame(), (gfx::Rect{0, 0, 300, 400}));
    ASSERT_TRUE(view->backgroundView()->layer()->mask());
    EXPECT_EQ(view->backgroundView()->layer()->mask()->frame(), kDefaultImage);
    // The handle marks run along the border, a point inside.
    EXPECT_EQ(view->borderLayer()->path().bounds(), (gfx::Rect{1, 1, 148, 73}));

    // A tall image fits half the height; starting over forgets what the user made.
    place({10, 10, 280, 380}, gfx::Rect{20, 20, 100, 100});
    view->imageView()->setImage(solid(100, 200));
    view->borderResizeFrame.reset();
    view->imageResizeFrame.reset();
    view->updateImageFrame(std::nullopt);
    view->updateBorderFrame(std::nullopt);
    EXPECT_EQ(image(), (gfx::Rect{100, 100, 100, 200}));
    EXPECT_EQ(border(), image());
}

TEST_F(ExpandCustomResizeViewTest, HandlesCatchTouchesCloserThanThirtyPoints) {
    place({50, 100, 200, 200}, gfx::Rect{100, 150, 100, 50});
    struct Case {
        gfx::Point point;
        FrameChangeType type;
    };
    const Case cases[] = {
        {{79, 129}, FrameChangeType::topLeft},
        {{21, 71.5}, FrameChangeType::topLeft},
        {{80, 129}, FrameChangeType::inner},      // 30 points right of the corner
        {{79, 130}, FrameChangeType::inner},      // 30 points below it
        {{79, 175}, FrameChangeType::middleLeft}, // out of the corner, into the side's zone
        {{150, 100}, FrameChangeType::topCenter},
        {{270, 80}, FrameChangeType::topRight},
        {{250, 200}, FrameChangeType::middleRight},
        {{50, 300}, FrameChangeType::bottomLeft},
        {{150, 320}, FrameChangeType::bottomCenter},
        {{279, 329}, FrameChangeType::bottomRight},
        {{150, 200}, FrameChangeType::inner},
        {{10, 390}, FrameChangeType::inner}, // outside the border
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(view->changeTypeAt(c.point), c.type);
    }
}

TEST_F(ExpandCustomResizeViewTest, EdgeDragsStopAtTheViewThreeImagesAndTheImage) {
    // Bottom-right, far out: the width stops at the view's right edge (300 − 75), the height at three
    // images (3 × 75) before the view's bottom.
    dragThrough({{225, 237.5}, {233, 246}, {400, 400}, {700, 900}});
    EXPECT_EQ(view->changeType(), FrameChangeType::bottomRight);
    EXPECT_EQ(border(), (gfx::Rect{75, 162.5, 225, 225}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(view->borderResizeFrame, border());
    EXPECT_EQ(view->gridView()->frame(), border());
    EXPECT_EQ(view->backgroundView()->layer()->mask()->frame(), border());
    EXPECT_TRUE(snapshot(testing::snapshotFile("expand_custom_resize_view")));

    // Top-left, far out: the left edge reaches the view's (three images would allow −150); the top stays,
    // the height already being three images.
    dragThrough({{75, 162.5}, {67, 154}, {-300, -300}});
    EXPECT_EQ(view->changeType(), FrameChangeType::topLeft);
    EXPECT_EQ(border(), (gfx::Rect{0, 162.5, 300, 225}));

    // Top-left, far in: the border stops at the image's corner.
    dragThrough({{0, 162.5}, {8, 171}, {200, 300}});
    EXPECT_EQ(border(), (gfx::Rect{75, 162.5, 225, 225}));

    // Bottom, far up: the canvas keeps the image.
    dragThrough({{187.5, 387.5}, {187.5, 375}, {187.5, 0}});
    EXPECT_EQ(view->changeType(), FrameChangeType::bottomCenter);
    EXPECT_EQ(border(), (gfx::Rect{75, 162.5, 225, 75}));
    EXPECT_EQ(image(), kDefaultImage);
    EXPECT_EQ(finishes, 4);
}

TEST_F(ExpandCustomResizeViewTest, InnerDragsKeepTheImageInsideTheBorder) {
    // A border that fits the image cannot move.
    dragThrough({{110, 200}, {122, 200}, {190, 240}, {100, 120}});
    EXPECT_EQ(view->changeType(), FrameChangeType::inner);
    EXPECT_EQ(border(), kDefaultImage);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(finishes, 1);

    // A larger border slides until its side meets the image's.
    place({50, 100, 200, 200});
    dragThrough({{150, 200}, {162, 200}, {400, 300}});
    EXPECT_EQ(border(), (gfx::Rect{75, 162.5, 200, 200}));
    dragThrough({{175, 262.5}, {163, 262.5}, {-100, -100}});
    EXPECT_EQ(border(), (gfx::Rect{25, 37.5, 200, 200}));
}

TEST_F(ExpandCustomResizeViewTest, PinchesStopAtTheBorderAndAtAThird) {
    const gfx::Rect frame{20, 120, 260, 200};
    place(frame);
    // Centred: out stops at the border's width, in at a third of its height (2 × 200 / 3 wide).
    host().pinch(inWindow({150, 200}), 3);
    runTurns(1);
    EXPECT_EQ(image(), (gfx::Rect{20, 135, 260, 130}));
    EXPECT_EQ(border(), frame);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(finishes, 0);
    host().pinch(inWindow({150, 200}), 0.1);
    runTurns(1);
    EXPECT_NEAR(image().width(), 400.0 / 3, 1e-9);
    EXPECT_NEAR(image().height(), 200.0 / 3, 1e-9);
    EXPECT_EQ(view->imageResizeFrame, image());

    // Off centre: out stops where the image meets the nearest side (70 points left of its centre).
    place(frame, gfx::Rect{40, 170, 100, 50});
    host().pinch(inWindow({90, 195}), 3);
    runTurns(1);
    EXPECT_EQ(image(), (gfx::Rect{20, 160, 140, 70}));

    // A tall image meets the border's height first, and shrinks to a third of its width.
    view->imageView()->setImage(solid(100, 200));
    place(frame, gfx::Rect{100, 170, 50, 100});
    host().pinch(inWindow({125, 220}), 4);
    runTurns(1);
    EXPECT_EQ(image(), (gfx::Rect{75, 120, 100, 200}));
    host().pinch(inWindow({125, 220}), 0.05);
    runTurns(1);
    EXPECT_NEAR(image().width(), 260.0 / 3, 1e-9);
}

TEST_F(ExpandCustomResizeViewTest, TwoFingersMoveTheImageWithinTheBorder) {
    place({20, 120, 260, 200});
    changes = 0;
    host().twoFingerDrag(inWindow({150, 200}), inWindow({650, -300}));
    runTurns(1);
    EXPECT_EQ(image(), (gfx::Rect{130, 120, 150, 75}));
    EXPECT_EQ(view->imageResizeFrame, image());
    EXPECT_EQ(border(), (gfx::Rect{20, 120, 260, 200}));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(finishes, 0);
    host().twoFingerDrag(inWindow({200, 150}), inWindow({-400, 900}));
    runTurns(1);
    EXPECT_EQ(image(), (gfx::Rect{20, 245, 150, 75}));
}

} // namespace
} // namespace ai
