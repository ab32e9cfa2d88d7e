#include "support/SnapshotFile.h"

#include <ai/expand/AIExpandResizeView.h>

#include <media/Haptics.h>
#include <media/RecordingHaptics.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ImageView.h>
#include <ui/ShapeLayer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Image.h>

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

class ExpandResizeViewTest : public testkit::ScreenTest {
protected:
    void SetUp() override {
        media::Haptics::setShared(haptics);
        auto root = ui::make<ui::ViewController>();
        present(root);
        view = ui::make<AIExpandResizeView>(gfx::Rect{0, 100, 300, 300});
        root->view()->addSubview(view);
        view->imageView()->setImage(solid(1000, 500));
        view->scale = 1.25;
        view->setNeedsLayout();
        runTurns(2);
    }
    void TearDown() override { media::Haptics::setShared(nullptr); }

    // One finger down on the image, through `points` (view coordinates), and up.
    void dragThrough(const std::vector<gfx::Point>& points) {
        auto& host = this->host();
        auto toWindow = [](gfx::Point p) { return gfx::Point{p.x, p.y + 100}; };
        const std::int64_t finger = 77;
        host.sendTouches({{finger, ui::Touch::Phase::Began, toWindow(points.front())}});
        for (std::size_t i = 1; i < points.size(); ++i) {
            advance(0.02);
            host.sendTouches({{finger, ui::Touch::Phase::Moved, toWindow(points[i])}});
        }
        advance(0.02);
        host.sendTouches({{finger, ui::Touch::Phase::Ended, toWindow(points.back())}});
        runTurns(1);
    }
    int sounds() const { return haptics->soundCount(); }

    std::shared_ptr<media::RecordingHaptics> haptics{std::make_shared<media::RecordingHaptics>()};
    std::shared_ptr<AIExpandResizeView> view;
};

TEST_F(ExpandResizeViewTest, TheImageFitsAtItsScaleAndCentres) {
    struct Case {
        double scale;
        gfx::Size size;
    };
    const Case cases[] = {
        {1.25, {240, 120}}, {1, {300, 150}}, {0, {300, 150}}, {-2, {300, 150}}, {2, {150, 75}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        view->scale = c.scale;
        view->setNeedsLayout();
        runTurns(1);
        EXPECT_EQ(view->imageView()->bounds().size, c.size);
        EXPECT_EQ(view->imageView()->center(), (gfx::Point{150, 150}));
    }
    // A tall image fits the height.
    view->imageView()->setImage(solid(500, 1000));
    view->scale = 1;
    view->setNeedsLayout();
    runTurns(1);
    EXPECT_EQ(view->imageView()->bounds().size, (gfx::Size{150, 300}));
    EXPECT_TRUE(snapshot(testing::snapshotFile("expand_resize_view")));
}

TEST_F(ExpandResizeViewTest, SnappingTicksOnceOnEnteringAZone) {
    struct Step {
        gfx::Point point;
        gfx::Point kept;
        int soundsSoFar;
    };
    // In a 300 × 300 view the centre lines are at 150.
    const Step steps[] = {
        {{151, 100}, {150, 100}, 0}, // the first snap after appearing is silent
        {{170, 100}, {170, 100}, 0}, // out of the X zone
        {{152, 100}, {150, 100}, 1}, // back in: one tick (2 points is inside)
        {{149, 100}, {150, 100}, 1}, // staying in: none
        {{160, 160}, {160, 160}, 1}, // out of both zones
        {{148, 151}, {150, 150}, 2}, // both axes at once: one tick
        {{152.5, 150}, {152.5, 150}, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.point.x);
        EXPECT_EQ(view->snapCenter(step.point), step.kept);
        EXPECT_EQ(sounds(), step.soundsSoFar);
    }
    EXPECT_EQ(haptics->calls().back().soundID, 1519);
}

TEST_F(ExpandResizeViewTest, TheTicksShowWhereTheImageSnapped) {
    view->snapCenter({150, 90});
    auto path = view->referenceLineLayer()->path();
    EXPECT_FALSE(path.isEmpty());
    EXPECT_EQ(path.bounds(), (gfx::Rect{150, 0, 0, 300}));
    view->snapCenter({100, 149});
    EXPECT_EQ(view->referenceLineLayer()->path().bounds(), (gfx::Rect{0, 150, 300, 0}));
    view->snapCenter({100, 100});
    EXPECT_TRUE(view->referenceLineLayer()->path().isEmpty());
}

TEST_F(ExpandResizeViewTest, DragsKeepTheImageInsideAndReverseAtOnce) {
    // Without canMoveImage nothing moves.
    dragThrough({{150, 150}, {170, 170}, {200, 200}});
    EXPECT_EQ(view->imageView()->center(), (gfx::Point{150, 150}));
    EXPECT_FALSE(view->imageViewCenter);

    view->canMoveImage = true;
    // The image is 240 × 120: its centre stays within x 120…180 and y 60…240. The pan starts (its
    // translation counts from there), goes far past the right edge, then 10 points back: the image moves
    // back at once.
    dragThrough({{150, 150}, {165, 150}, {400, 150}, {390, 150}});
    EXPECT_EQ(view->imageView()->center(), (gfx::Point{170, 150}));
    EXPECT_EQ(view->imageViewCenter, (gfx::Point{170, 150}));
    EXPECT_TRUE(view->referenceLineLayer()->path().isEmpty());
    view->setNeedsLayout();
    runTurns(1);
    EXPECT_EQ(view->imageView()->center(), (gfx::Point{170, 150}));
}

} // namespace
} // namespace ai
