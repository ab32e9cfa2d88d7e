// Two fingers move, zoom and turn the cutout canvas; a double tap puts it back.
#include "support/CutoutScreenFixture.h"

#include <cutout/ReferenceLineView.h>

#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>

#include <cmath>

namespace cutout {
namespace {

using namespace cutout::screentest;
using Phase = ui::Touch::Phase;

// Built at file scope, so the home folder is already the temporary one when the first fixture is
// constructed.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The length of (a, c) is the scale whatever the rotation: for a uniform scale s turned by an
// angle, a and c are s times its cosine and sine, up to sign.
double scaleOf(const gfx::AffineTransform& t) {
    return std::sqrt(t.a * t.a + t.c * t.c);
}

using CutoutGestureTest = CutoutScreenTest;

TEST_F(CutoutGestureTest, APinchIsFreeWhileDownAndSettlesWithinHalfToTenfold) {
    auto opened = open(model({600, 400}));
    const gfx::Point centre = centerOf(opened->views().panelView());
    const struct {
        double reached;
        double settled;
    } cases[] = {{0.3, 0.5}, {12, 10}, {0.8, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reached);
        // Puts the scale back to 0.9, so each case starts alike. The pinch factor divides by that:
        // 0.3 / 0.9 is a third, and 0.9 × 1/3 reaches 0.3.
        opened->gestures().doubleAction();
        pinch(centre, c.reached / 0.9);
        EXPECT_NEAR(scaleOf(opened->gestures().scaleTrans()), c.settled, 0.02);
        EXPECT_NEAR(scaleOf(opened->views().contentView().transform()), c.settled, 0.02);
        // The view's own transform has its final value at once, while the presentation layer gets
        // there through the animation, so it is compared only after 0.2 seconds.
        advance(0.2);
        EXPECT_NEAR(scaleOf(opened->views().contentView().layer()->presentation().transform), c.settled,
                    0.02);
    }
}

TEST_F(CutoutGestureTest, ATwoFingerDragMovesTheCanvasInItsOwnUnitsAndADoubleTapPutsItBack) {
    auto opened = open(model({600, 400}));
    const gfx::Point centre = centerOf(opened->views().panelView());
    pinch(centre, 2 / 0.9);
    settle();
    const double zoom = opened->gestures().canvasZoom();
    EXPECT_NEAR(zoom, 2, 0.05);
    // The pinch may already have shifted the canvas, so the drag is measured as a difference.
    const double before = opened->gestures().moveTrans().tx;
    host().twoFingerDrag(centre, {centre.x + 30, centre.y});
    settle();
    // A finger distance counts less on a magnified canvas: 30 points at zoom 2 move it by 15 of
    // its own units.
    EXPECT_NEAR(opened->gestures().moveTrans().tx - before, 30 / zoom, 0.01);

    // Adds a turn, so that the double tap has scale, move and rotation to undo.
    rotate(centre, 0.3);
    settle();
    tap(centre, 2);
    settle();
    // The resting scale is 0.9 and not 1. The values are compared exactly, because the reset
    // assigns them anew.
    EXPECT_EQ(opened->gestures().scaleTrans(), gfx::AffineTransform::scale(0.9, 0.9));
    EXPECT_EQ(opened->gestures().moveTrans(), gfx::AffineTransform::identity());
    EXPECT_EQ(opened->gestures().rotateTrans(), gfx::AffineTransform::identity());
    EXPECT_EQ(opened->views().contentView().transform(), gfx::AffineTransform::scale(0.9, 0.9));
}

TEST_F(CutoutGestureTest, TurningSnapsToRightAnglesWithLinesUntilReleased) {
    auto opened = open(model({600, 400}));
    const gfx::Point centre = centerOf(opened->views().panelView());
    // Places two fingers on opposite sides of the centre, 50 points out. Their middle and distance
    // stay the same at every angle, so only a rotation results.
    const auto at = [&](double degrees) {
        const double radians = degrees * M_PI / 180;
        const gfx::Point offset{50 * std::cos(radians), 50 * std::sin(radians)};
        return std::pair<gfx::Point, gfx::Point>{{centre.x - offset.x, centre.y - offset.y},
                                                 {centre.x + offset.x, centre.y + offset.y}};
    };
    auto [first, second] = at(0);
    fingers(Phase::Began, first, second);
    // Turns in small steps of 10, 19, 28 and so on up to 91 degrees, as real fingers would,
    // instead of jumping there.
    for (double degrees = 10; degrees <= 91; degrees += 9) {
        std::tie(first, second) = at(degrees);
        fingers(Phase::Moved, first, second);
    }
    std::tie(first, second) = at(91);
    fingers(Phase::Moved, first, second);
    auto& lines = opened->views().referenceLineView();
    // At 91 degrees the canvas is held at exactly 90, hence the tight tolerance. At 95 it leaves
    // the snap and follows the fingers again.
    EXPECT_NEAR(std::atan2(opened->gestures().rotateTrans().b, opened->gestures().rotateTrans().a), M_PI / 2,
                1e-6);
    EXPECT_TRUE(lines.showLine());
    EXPECT_FALSE(lines.shouldPlay());

    std::tie(first, second) = at(95);
    fingers(Phase::Moved, first, second);
    EXPECT_NEAR(std::atan2(opened->gestures().rotateTrans().b, opened->gestures().rotateTrans().a),
                95 * M_PI / 180, 0.01);
    EXPECT_FALSE(lines.showLine());

    fingers(Phase::Ended, first, second);
    EXPECT_FALSE(lines.showLine());
    // The flag is set by the release, even though the line was already hidden at 95 degrees.
    EXPECT_TRUE(lines.shouldPlay());
}

TEST_F(CutoutGestureTest, TheToolPanNeverRunsWithTheCanvasGestures) {
    auto opened = open(model({600, 400}));
    ui::GestureRecognizer* pan = &opened->gestures().panGes();
    ui::GestureRecognizer* move = &opened->gestures().moveGes();
    ui::GestureRecognizer* pinchGesture = &opened->gestures().scaleGes();
    ui::GestureRecognizer* turn = &opened->gestures().rotateGes();
    ui::GestureRecognizer* twice = &opened->gestures().doubleGes();
    // Move, pinch and turn may run together, and the tool pan only with itself. The double tap is
    // refused beside both the turn and the pan. Some pairs name the pan second, so the answer must
    // not depend on the order.
    const struct {
        ui::GestureRecognizer* first;
        ui::GestureRecognizer* second;
        bool together;
    } cases[] = {
        {pan, pan, true},   {move, pinchGesture, true}, {pinchGesture, turn, true}, {turn, move, true},
        {pan, move, false}, {pinchGesture, pan, false}, {turn, twice, false},       {twice, pan, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opened->gestures().gestureRecognizerShouldRecognizeSimultaneously(*c.first, *c.second),
                  c.together);
}

} // namespace
} // namespace cutout
