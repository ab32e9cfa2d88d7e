// The cutout screen's one-finger tools driven by touches: the eraser and repair brushes, the loupe, the
// lasso, the magic brush and the auto fill.
#include "support/CutoutScreenFixture.h"

#include <cutout/MangifyView.h>

#include <foundation/BaseButton.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/ShapeLayer.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cutout {
namespace {

using namespace cutout::screentest;
using Type = CutoutMenuType;
using Phase = ui::Touch::Phase;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using CutoutStrokeTest = CutoutScreenTest;

std::vector<std::uint8_t> bitmapBytes(CutoutController& screen) {
    const auto bytes = screen.canvas().eraserUtil()->bitmapData();
    return {bytes.begin(), bytes.end()};
}

TEST_F(CutoutStrokeTest, TheBrushKeepsItsScreenSizeAndWorksFiftyPointsAboveTheFinger) {
    auto opened = open(model({600, 400}));
    opened->views().bitmapView().setFrame({0, 0, 375, 600});
    opened->layoutCanvas();
    ASSERT_EQ(opened->views().panelView().frame().size.width, 375);
    drag({150, 340}, {220, 340});
    EXPECT_NEAR(opened->canvas().eraserModel().strokeSize, 25 / 0.9 * 512 / 375, 1e-9);
    EXPECT_NEAR(37.93, opened->canvas().eraserModel().strokeSize, 0.01);

    const gfx::Point centre = centerOf(opened->views().panelView());
    for (double target : {0.5, 1.0, 3.0}) {
        SCOPED_TRACE(target);
        opened->gestures().doubleAction();
        pinch(centre, target / 0.9);
        settle();
        const double zoom = opened->gestures().canvasZoom();
        EXPECT_NEAR(zoom, target, 0.05);
        drag({150, 340}, {200, 330});
        EXPECT_NEAR(opened->canvas().eraserModel().strokeSize * zoom, 25 * 512.0 / 375, 1e-6);
        // The working point, back on the screen.
        const gfx::Point current = *opened->canvas().eraserModel().currentPoint;
        const gfx::Size bitmap = opened->canvas().eraserModel().eraserSize;
        const gfx::Point working = opened->views().gestureView().convert(
            gfx::Point{current.x * 375 / bitmap.width, current.y * 250 / bitmap.height}, nullptr);
        EXPECT_NEAR(working.x, 200, 1e-9);
        EXPECT_NEAR(working.y, 330 - 50, 1e-9);
    }
    // Turning keeps the zoom.
    const double zoom = opened->gestures().canvasZoom();
    rotate(centre, M_PI / 6);
    settle();
    EXPECT_NEAR(opened->gestures().canvasZoom(), zoom, 1e-6);
}

TEST_F(CutoutStrokeTest, OnlyStrokesThatChangeTheMaskBecomeSteps) {
    auto opened = open(model({600, 400}));
    const std::vector<gfx::Point> path{{100, 400}, {130, 400}, {160, 400}, {250, 400}};
    const gfx::Point onStroke{200, 350};
    ASSERT_EQ(alphaAt(onStroke), 255);

    // The first callback records its point only; the first segment starts there.
    const auto before = bitmapBytes(*opened);
    finger(1, Phase::Began, path[0]);
    finger(1, Phase::Moved, path[1]);
    EXPECT_FALSE(opened->canvas().eraserModel().lastPoint);
    EXPECT_EQ(bitmapBytes(*opened), before);
    EXPECT_EQ(opened->views().mangifyView().superview(), opened->view().get());
    const gfx::Point began = *opened->canvas().eraserModel().currentPoint;
    finger(1, Phase::Moved, path[2]);
    EXPECT_EQ(opened->canvas().eraserModel().lastPoint, began);
    EXPECT_NE(bitmapBytes(*opened), before);
    finger(1, Phase::Moved, path[3]);
    finger(1, Phase::Ended, path[3]);
    EXPECT_EQ(opened->views().mangifyView().superview(), nullptr);
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(alphaAt(onStroke), 0);

    // A stroke whose brush stays off the photo changes nothing: no step.
    trace({{100, 200}, {130, 200}, {250, 190}, {100, 200}});
    EXPECT_EQ(steps(), 2u);

    // Repair brings the photo back.
    choose(Type::repair);
    trace(path);
    EXPECT_EQ(steps(), 3u);
    EXPECT_EQ(alphaAt(onStroke), 255);

    // A single pixel of alpha is a change.
    choose(Type::eraser);
    const gfx::Point pixel = bitmapPixel(onStroke);
    std::vector<std::uint8_t> alpha(512 * 341, 0);
    alpha[std::size_t(pixel.y) * 512 + std::size_t(pixel.x)] = 255;
    opened->canvas().eraserUtil()->reset(gfx::Image::fromMask(alpha, 512, 341).get());
    trace(path);
    EXPECT_EQ(steps(), 4u);
    EXPECT_EQ(alphaAt(onStroke), 0);
}

TEST_F(CutoutStrokeTest, EveryTapOnUndoAndRedoRightAfterAStrokeMovesTheHistory) {
    auto opened = open(model({600, 400}));
    const std::vector<gfx::Point> path{{100, 400}, {130, 400}, {160, 400}, {250, 400}};
    const gfx::Point onStroke{200, 350};
    trace(path);
    ASSERT_EQ(steps(), 2u);
    ASSERT_EQ(alphaAt(onStroke), 0);

    // No time passes between the lift and the tap, as when the user is quick.
    tap(opened->views().undoButton());
    EXPECT_EQ(alphaAt(onStroke), 255);
    tap(opened->views().redoButton());
    EXPECT_EQ(alphaAt(onStroke), 0);

    choose(Type::repair);
    trace(path);
    ASSERT_EQ(steps(), 3u);
    ASSERT_EQ(alphaAt(onStroke), 255);
    tap(opened->views().undoButton());
    EXPECT_EQ(alphaAt(onStroke), 0);
}

TEST_F(CutoutStrokeTest, WithoutABitmapAStrokeDrawsNothingAndAddsNoStep) {
    CutoutStyleModel empty(nullptr);
    empty.isNeedAi = false;
    auto opened = open(empty);
    trace({{100, 400}, {130, 400}, {200, 400}});
    EXPECT_EQ(opened->views().maskView().image(), nullptr);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(CutoutStrokeTest, ASecondFingerEndsTheStrokeAsOneStepAndAPinchRunsWithoutThePen) {
    auto opened = open(model({600, 400}));
    finger(1, Phase::Began, {100, 400});
    finger(1, Phase::Moved, {130, 400});
    finger(1, Phase::Moved, {180, 400});
    clock().advance(1.0 / 60);
    host().sendTouches({{1, Phase::Stationary, {180, 400}}, {2, Phase::Began, {280, 400}}});
    // The stroke ends at the next move: its change is one step, drawn no further than its own finger.
    fingers(Phase::Moved, {175, 400}, {285, 400});
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(opened->views().mangifyView().superview(), nullptr);
    EXPECT_EQ(alphaAt({230, 350}), 255);
    const auto afterStroke = bitmapBytes(*opened);
    fingers(Phase::Moved, {170, 400}, {290, 400});
    fingers(Phase::Ended, {170, 400}, {290, 400});
    EXPECT_EQ(steps(), 2u);

    pinch(centerOf(opened->views().panelView()), 1.5);
    settle();
    EXPECT_GT(opened->gestures().canvasZoom(), 1.2);
    EXPECT_EQ(bitmapBytes(*opened), afterStroke);
    EXPECT_EQ(steps(), 2u);
}

TEST_F(CutoutStrokeTest, TheLoupeSitsInTheTopCornerAwayFromTheFinger) {
    auto opened = open(model({600, 400}));
    const double half = foundation::screenWidth() / 2;
    const gfx::Rect container = opened->views().containerView().frame();
    finger(1, Phase::Began, {half, 380});
    finger(1, Phase::Moved, {half, 400});
    auto& loupe = opened->views().mangifyView();
    EXPECT_EQ(loupe.frame(), (gfx::Rect{container.size.width - 110, container.minY() + 10, 100, 100}));
    EXPECT_EQ(loupe.zoomScale(), 1);
    EXPECT_EQ(loupe.renderView().get(), &opened->views().bitmapView());
    const gfx::Point working = opened->views().bitmapView().convertFrom(gfx::Point{half, 350}, nullptr);
    EXPECT_NEAR(loupe.renderPoint().x, working.x, 1e-9);
    EXPECT_NEAR(loupe.renderPoint().y, working.y, 1e-9);
    finger(1, Phase::Moved, {half + 1, 410});
    EXPECT_EQ(loupe.frame(), (gfx::Rect{10, container.minY() + 10, 100, 100}));
    finger(1, Phase::Ended, {half + 1, 410});
    EXPECT_EQ(loupe.superview(), nullptr);
}

TEST_F(CutoutStrokeTest, TheLassoKeepsWhatItEncloses) {
    auto opened = open(model({600, 400}));
    choose(Type::lasso);
    // A loop drawn twice in the same direction stays kept; while drawing, the dashed line sits in the
    // canvas, thin on screen.
    const std::vector<gfx::Point> loop{{100, 300}, {200, 300}, {200, 400}, {100, 400},
                                       {100, 300}, {200, 300}, {200, 400}, {100, 400}};
    finger(1, Phase::Began, loop[0]);
    finger(1, Phase::Moved, loop[1]);
    auto& layer = opened->views().lassoLayer();
    EXPECT_EQ(layer.superlayer(), opened->views().contentView().layer().get());
    EXPECT_NEAR(layer.lineWidth(), 2 / 0.9, 1e-9);
    ASSERT_EQ(layer.lineDashPattern().size(), 2u);
    EXPECT_NEAR(layer.lineDashPattern()[0], 6 / 0.9, 1e-9);
    EXPECT_NEAR(layer.lineDashPattern()[1], 6 / 0.9, 1e-9);
    EXPECT_EQ(opened->views().mangifyView().renderView().get(), &opened->views().contentView());
    for (std::size_t i = 2; i < loop.size(); ++i)
        finger(1, Phase::Moved, loop[i]);
    finger(1, Phase::Ended, loop.back());
    EXPECT_EQ(layer.superlayer(), nullptr);
    EXPECT_EQ(opened->views().mangifyView().superview(), nullptr);
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(alphaAt({150, 350}), 255);
    EXPECT_EQ(alphaAt({300, 350}), 0);

    // The outline starts where the pan is recognised (the first move): a triangle here. Everything
    // outside it goes.
    opened->canvas().eraserUtil()->reset(nullptr);
    trace({{60, 250}, {150, 250}, {150, 450}, {60, 450}});
    EXPECT_EQ(steps(), 3u);
    EXPECT_EQ(alphaAt({140, 420}), 255);
    EXPECT_EQ(alphaAt({120, 300}), 0);
    EXPECT_EQ(alphaAt({180, 350}), 0);
}

TEST_F(CutoutStrokeTest, StrokesThatStartInTheMarginAroundThePhotoCount) {
    auto opened = open(model({600, 400}));
    // The photo as it shows, at the resting zoom.
    const gfx::Rect photo =
        opened->views().gestureView().convert(opened->views().gestureView().bounds(), nullptr);
    const gfx::Rect container = opened->views().containerView().frame();
    ASSERT_GT(photo.minY() - container.minY(), 80) << "a margin above the photo";
    const double top = photo.minY();

    // The eraser works 50 points above the finger: down with its working point in the margin, then
    // into the photo. It erases from where it enters.
    trace({{150, top - 20}, {150, top + 20}, {150, top + 60}, {150, top + 100}, {150, top + 120}});
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(alphaAt({150, top + 4}), 0);
    EXPECT_EQ(alphaAt({150, top + 60}), 0);
    EXPECT_EQ(alphaAt({250, top + 60}), 255);

    // A lasso begun just above the photo keeps its whole loop, the part in the margin included.
    opened->canvas().eraserUtil()->reset(nullptr);
    choose(Type::lasso);
    trace({{100, top - 30}, {250, top - 30}, {250, top + 100}, {100, top + 100}, {100, top - 30}});
    EXPECT_EQ(steps(), 3u);
    EXPECT_EQ(alphaAt({120, top + 4}), 255);
    EXPECT_EQ(alphaAt({230, top + 90}), 255);
    EXPECT_EQ(alphaAt({300, top + 50}), 0);
    EXPECT_EQ(alphaAt({150, top + 150}), 0);

    // One drawn wholly in the margin leaves nothing.
    trace({{100, top - 60}, {250, top - 60}, {250, top - 20}, {100, top - 20}});
    EXPECT_EQ(steps(), 4u);
    EXPECT_EQ(alphaAt({150, top + 50}), 0);
    EXPECT_EQ(alphaAt({120, top + 4}), 0);
}

TEST_F(CutoutStrokeTest, AMagicStrokeRemovesSimilarColourOnceAndItsFinderFollowsTheMask) {
    auto opened = open(model({600, 400}));
    choose(Type::magic);
    // Red on the left: the working point 50 points above the finger.
    const std::vector<gfx::Point> path{{100, 420}, {110, 420}, {120, 420}, {130, 420}};
    trace(path);
    EXPECT_NE(dynamic_cast<MagicTool&>(*opened->tool(Type::magic)).magicMaskBuilder(), nullptr);
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(alphaAt({120, 370}), 0);
    EXPECT_EQ(alphaAt({300, 370}), 255);
    // The second stroke's finder sees the removed region: nothing grows there, no step.
    const auto after = bitmapBytes(*opened);
    trace(path);
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(bitmapBytes(*opened), after);
}

TEST_F(CutoutStrokeTest, TheMagicRadiusIsHalfTheOnScreenBrushInPhotoPixels) {
    // 3000 × 2000 points at scale 0.25: 750 pixels across a 375-point canvas, two photo pixels a point.
    auto opened = open(model({3000, 2000}));
    opened->views().bitmapView().setFrame({0, 0, 375, 600});
    opened->layoutCanvas();
    // Two photo pixels a point: the radius is ceil(magicSize ÷ zoom). The sizes keep that quotient off
    // whole numbers, where the last bit of a pinched zoom would decide the rounding.
    const struct {
        double zoom;
        int magicSize;
        int radius;
    } cases[] = {{2, 41, 21}, {1.5, 40, 27}, {3, 40, 14}, {0.7, 40, 58}, {4, 45, 12}, {2.5, 41, 17}};
    // The fingers come down in the margin above the wide photo, where they are most likely to.
    opened->gestures().doubleAction();
    const gfx::Rect photo =
        opened->views().gestureView().convert(opened->views().gestureView().bounds(), nullptr);
    const gfx::Point centre{photo.midX(), photo.minY() - 40};
    ASSERT_GT(centre.y, opened->views().containerView().frame().minY());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", size " << c.magicSize);
        // Back to the resting 0.9, then two fingers spread (or close) by zoom ÷ 0.9.
        opened->gestures().doubleAction();
        pinch(centre, c.zoom / 0.9);
        settle();
        opened->views().magicMenu().sizeHandle(c.magicSize);
        ASSERT_NEAR(opened->gestures().canvasZoom(), c.zoom, 1e-6);
        ASSERT_EQ(opened->views().imageView().bounds().size.width, 375);
        EXPECT_EQ(opened->toolScreen().magicRadius(), c.radius);
    }
}

TEST_F(CutoutStrokeTest, TheAutoFillRunsOnceAtTheLiftPoint) {
    // 3000 × 2000 points at scale 0.25: 750 pixels across.
    auto opened = open(model({3000, 2000}));
    choose(Type::auto_);
    const auto before = bitmapBytes(*opened);
    finger(1, Phase::Began, {100, 420});
    finger(1, Phase::Moved, {150, 420});
    finger(1, Phase::Moved, {300, 420});
    EXPECT_EQ(bitmapBytes(*opened), before);
    // Lifted over the blue half: the blue half goes.
    finger(1, Phase::Ended, {300, 420});
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(alphaAt({300, 370}), 0);
    EXPECT_EQ(alphaAt({100, 370}), 255);
    // A lift whose working point is off the photo changes nothing.
    const auto after = bitmapBytes(*opened);
    trace({{100, 200}, {150, 200}, {200, 200}});
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(bitmapBytes(*opened), after);
}

} // namespace
} // namespace cutout
