/*
 * Drives the selection frame over a canvas with simulated fingers and checks how it moves, scales,
 * turns and snaps the selected layer, which guides and corner views it shows, when it ticks and
 * what it reports. Touches enter through the test host, the frame changes the target's transform,
 * and the fake layer works out its box from that transform. When the frame asks for a selection,
 * the fake delegate hands back the topmost layer under the point by setting the frame's target.
 * Time and run-loop turns are advanced by the tests, so gestures and animations proceed in
 * controlled steps.
 */
#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>

#include <media/Haptics.h>
#include <media/RecordingHaptics.h>

#include <testkit/ScreenTest.h>

#include <ui/Animation.h>
#include <ui/Button.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/TimingFunction.h>
#include <ui/Touch.h>
#include <ui/View.h>

#include <gfx/Path.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace editor {
namespace {

using State = ui::GestureRecognizer::State;

// Radians per degree: transforms take radians, while the tests state their angles in degrees.
constexpr double kDegree = std::numbers::pi / 180;
// The canvas sits at (0, 100) in a 400 × 600 window and is 400 × 400; the frame over it is larger and
// starts at y 50, so canvas and frame coordinates differ.
constexpr gfx::Rect kCanvas{0, 100, 400, 400};
// Going from canvas to frame adds 50 to y: the canvas centre is at y 200 in the canvas, 250 in the
// frame and 300 in the window.
constexpr gfx::Rect kFrame{0, 50, 400, 500};
constexpr gfx::Point kCanvasCenter{200, 300}; // in the window

// A layer of a given unturned size, centred in the canvas under `trans`.
class BoxLayerView : public EditRenderView {
public:
    using EditRenderView::EditRenderView;

    // Assigning a new size does not update the box by itself; call `setTrans` afterwards, as the
    // tests do.
    gfx::Size content{100, 100};

    // The base class has to store the transform first, because `refresh` reads it from `m_trans`.
    void setTrans(const gfx::AffineTransform& trans) override {
        EditRenderView::setTrans(trans);
        refresh();
    }
    void refresh() {
        // For the uniform scales used here this gives the scale whatever the angle: at scale 1.5
        // and 30° the two parts are about 1.299 and 0.75 in size, and their hypotenuse is 1.5. The
        // bounds are thus the scaled but unturned size.
        const double sx = std::hypot(m_trans.a, m_trans.c);
        const double sy = std::hypot(m_trans.b, m_trans.d);
        m_renderBounds = {0, 0, content.width * sx, content.height * sy};
        const gfx::Point mid{bounds().width() / 2, bounds().height() / 2};
        // Applies the transform about the middle of the view instead of its origin. In a 400 × 400
        // view, a 100 × 80 box starts at (150, 160), and a shift by (-100, -100) brings it to (50,
        // 60).
        const auto placed = gfx::AffineTransform::translation(-mid.x, -mid.y)
                                .concatenating(m_trans)
                                .concatenating(gfx::AffineTransform::translation(mid.x, mid.y));
        m_renderFrame = placed.apply(
            gfx::Rect{mid.x - content.width / 2, mid.y - content.height / 2, content.width, content.height});
    }

protected:
    // The box depends on the view's middle, so it is worked out again after a layout as well.
    void layoutSubviews() override {
        EditRenderView::layoutSubviews();
        refresh();
    }
};

// Scales, then turns, then moves. With the move last, tx and ty are neither scaled nor turned and
// can be read back from the transform as given.
gfx::AffineTransform placement(double scale, double angle, double tx, double ty) {
    return gfx::AffineTransform::scale(scale, scale)
        .concatenating(gfx::AffineTransform::rotation(angle))
        .concatenating(gfx::AffineTransform::translation(tx, ty));
}
// Holds for uniform scales, the only ones `placement` makes.
double scaleOf(const gfx::AffineTransform& t) {
    return std::hypot(t.a, t.c);
}
// In radians, between -π and π, so a small turn below zero reads as a small negative angle.
double angleOf(const gfx::AffineTransform& t) {
    return std::atan2(t.b, t.a);
}

// Records the frame's reports and selects the topmost layer under a point, as the editor does.
class FakeDelegate : public EditOperationViewDelegate {
public:
    // Weak, so the delegate does not keep the frame alive. The fixture fills it in once the frame
    // exists.
    std::weak_ptr<EditOperationView> frame;
    std::vector<std::shared_ptr<BoxLayerView>> layers;
    std::vector<gfx::Point> selections;
    std::vector<State> transformStates;
    std::vector<EditRenderView*> ended;
    std::vector<EditRenderView*> targets;

    // The total over the four lists, for checking that nothing was reported at all.
    int calls() const {
        return int(selections.size() + transformStates.size() + ended.size() + targets.size());
    }
    void selectRenderView(gfx::Point point) override {
        selections.push_back(point);
        auto view = frame.lock();
        // Later layers lie on top, so the search runs backwards and stops at the first hit. The
        // point arrives in the frame's coordinates and is converted for each layer. If nothing is
        // hit, the target stays as it was.
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
            if ((*layer)->hitTest(view->convert(point, layer->get()), nullptr)) {
                view->setTargetView(*layer, ActionViewOptions{}, false);
                return;
            }
    }
    void didChangeTransformState(EditRenderView*, State state) override { transformStates.push_back(state); }
    void didEndTransform(EditRenderView* view) override { ended.push_back(view); }
    void didChangeTarget(EditRenderView* view) override { targets.push_back(view); }
};

class EditOperationViewTest : public testkit::ScreenTest {
protected:
    EditOperationViewTest() : ScreenTest({400, 600}, 1.0) {
        // Replaces the shared haptics before the frame is made; the destructor takes the recorder
        // out again.
        media::Haptics::setShared(haptics);
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 400, 600});
        canvas = ui::make<ui::View>(kCanvas);
        root->addSubview(canvas);
        for (gfx::Size size : {gfx::Size{100, 80}, gfx::Size{60, 60}}) {
            // Each layer view covers the whole canvas, and what the user sees as the layer is the
            // smaller box inside it. A hit test must go by that box, or the top view would catch
            // touches anywhere on the canvas.
            auto layer = ui::make<BoxLayerView>(gfx::Rect{{0, 0}, kCanvas.size});
            layer->content = size;
            canvas->addSubview(layer);
            delegate->layers.push_back(layer);
        }
        first = delegate->layers[0];
        second = delegate->layers[1];
        // Puts the layers' centres at (100, 200) and (300, 400) in the window, well apart, with
        // empty canvas between them.
        first->setTrans(placement(1, 0, -100, -100));
        second->setTrans(placement(1, 0, 100, 100));
        frame = ui::make<EditOperationView>(kFrame);
        frame->delegate = delegate;
        delegate->frame = frame;
        root->addSubview(frame);
        window().setRootView(root);
        runTurns(1);
    }
    ~EditOperationViewTest() override { media::Haptics::setShared(nullptr); }

    // Default options are not the same as none: empty options still get the zoom button at the
    // bottom right, while `std::nullopt` attaches no corner views.
    void select(const std::shared_ptr<BoxLayerView>& layer,
                std::optional<ActionViewOptions> options = ActionViewOptions{}) {
        frame->setTargetView(layer, std::move(options), false);
        runTurns(1);
    }
    // The layer's centre in the window.
    gfx::Point centerOf(const BoxLayerView& layer) const {
        // Adding tx and ty is enough, because scaling and turning happen about the canvas centre
        // before the shift.
        return {kCanvasCenter.x + layer.trans().tx, kCanvasCenter.y + layer.trans().ty};
    }

    // Fingers held down between calls, moved in small time steps.
    struct Finger {
        std::int64_t id;
        gfx::Point at;
    };
    // Takes a new id for each touch, so it cannot be mistaken for the continuation of an earlier
    // one.
    Finger down(gfx::Point at) {
        Finger finger{++m_lastId, at};
        host().sendTouches({{finger.id, ui::Touch::Phase::Began, at}});
        return finger;
    }
    // Turns the fingers about `pivot` and shifts them by `by`, both in equal parts. A move by 60.4
    // in 8 steps advances 7.55 points at a time. The fingers are passed as pointers because their
    // positions are updated, so that the next move or lift starts from there.
    void move(std::vector<Finger*> fingers, gfx::Point by, double turn = 0, gfx::Point pivot = {},
              int steps = 8) {
        std::vector<gfx::Point> starts;
        for (auto* finger : fingers)
            starts.push_back(finger->at);
        // Each step is computed from the starting points and not from the step before, so rounding
        // does not add up and the last one lands on the full distance.
        for (int step = 1; step <= steps; ++step) {
            const double t = double(step) / steps;
            const auto spin = gfx::AffineTransform::translation(-pivot.x, -pivot.y)
                                  .concatenating(gfx::AffineTransform::rotation(turn * t))
                                  .concatenating(gfx::AffineTransform::translation(pivot.x, pivot.y));
            // The fingers' moves are sent together, so a two-finger gesture sees them as one
            // event.
            std::vector<ui::Window::TouchInput> inputs;
            for (size_t i = 0; i < fingers.size(); ++i) {
                fingers[i]->at = spin.apply(starts[i]) + by * t;
                inputs.push_back({fingers[i]->id, ui::Touch::Phase::Moved, fingers[i]->at});
            }
            // Time passes before the touches are sent, so that successive moves do not fall on the
            // same instant.
            advance(0.02);
            host().sendTouches(inputs);
        }
    }
    void lift(const Finger& finger) { host().sendTouches({{finger.id, ui::Touch::Phase::Ended, finger.at}}); }

    std::shared_ptr<media::RecordingHaptics> haptics{std::make_shared<media::RecordingHaptics>()};
    std::shared_ptr<FakeDelegate> delegate{std::make_shared<FakeDelegate>()};
    std::shared_ptr<ui::View> canvas;
    std::shared_ptr<EditOperationView> frame;
    std::shared_ptr<BoxLayerView> first;
    std::shared_ptr<BoxLayerView> second;

private:
    std::int64_t m_lastId{1000};
};

TEST_F(EditOperationViewTest, PinchAndRotationTogetherEndOnceAfterTheLastFinger) {
    select(first);
    host().twoFingerMotion({.from = centerOf(*first),
                            .to = centerOf(*first),
                            .scale = 1.5,
                            .angle = 30 * kDegree,
                            .spacing = 60,
                            .liftInterval = 0.1});
    // Pinch and rotation run side by side and the fingers lift 0.1 apart, yet one ending is
    // expected.
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_EQ(delegate->ended[0], first.get());
    EXPECT_NEAR(scaleOf(first->trans()), 1.5, 1e-6);
    EXPECT_NEAR(angleOf(first->trans()), 30 * kDegree, 1e-6);
    // The motion starts and ends on the layer's own centre, so its position must not change at
    // all.
    EXPECT_EQ(first->trans().tx, -100);
    EXPECT_EQ(first->trans().ty, -100);
    EXPECT_FALSE(frame->zoomButton()->isHidden()) << "the buttons come back when the gesture ends";
}

TEST_F(EditOperationViewTest, RotationSnapsToQuarterTurnsFromOneSide) {
    struct Case {
        // In degrees: where the layer starts, how far the fingers turn, and the angle the layer
        // should end at.
        double start, turn, want;
        bool cross;
    };
    // The sums are 2, -2, 91, 89 and 94 degrees. The first two snap to 0 and 91 snaps to 90, but
    // 89 stays although it is just as near, and 94 is too far away.
    const Case cases[] = {
        {10, -8, 0, true}, {10, -12, 0, true}, {80, 11, 90, true}, {80, 9, 89, false}, {80, 14, 94, false},
    };
    for (const auto& c : cases) {
        // Placing and selecting anew gives each case its own starting angle, free of the turn
        // before.
        first->setTrans(placement(1, c.start * kDegree, -100, -100));
        select(first);
        const gfx::Point center = centerOf(*first);
        // The fingers stand 40 points to either side of the centre and turn about it, so their
        // distance, and with it the scale, stays the same.
        Finger a = down(center + gfx::Point{-40, 0});
        Finger b = down(center + gfx::Point{40, 0});
        move({&a, &b}, {0, 0}, c.turn * kDegree, center, 12);
        EXPECT_NEAR(angleOf(first->trans()) / kDegree, c.want, 1e-6) << c.start << " + " << c.turn;
        const auto& path = frame->angleLineLayer()->path();
        if (c.cross) {
            // Two lines through the layer's centre, each 0.375 × the shorter side of its box long.
            const gfx::Rect box = first->renderFrame();
            // The reach from the centre to either end of a line. The box is 100 × 80, or 80 × 100
            // after a quarter turn, so this is 80 × 0.375 = 30.
            const double half = std::min(box.width(), box.height()) * 0.375;
            const gfx::Point mid = first->convert(
                gfx::Point{box.x() + box.width() / 2, box.y() + box.height() / 2}, frame.get());
            // Two elements per line, its start and its end.
            ASSERT_EQ(path.elements().size(), 4u) << c.start << " + " << c.turn;
            EXPECT_EQ(path.elements()[0].points[0], (gfx::Point{mid.x, mid.y - half}));
            EXPECT_EQ(path.elements()[1].points[0], (gfx::Point{mid.x, mid.y + half}));
            EXPECT_EQ(path.elements()[2].points[0], (gfx::Point{mid.x - half, mid.y}));
            EXPECT_EQ(path.elements()[3].points[0], (gfx::Point{mid.x + half, mid.y}));
        } else {
            EXPECT_TRUE(path.isEmpty()) << c.start << " + " << c.turn;
        }
        lift(a);
        lift(b);
        EXPECT_TRUE(frame->angleLineLayer()->path().isEmpty()) << "the cross goes with the fingers";
    }
    EXPECT_EQ(haptics->soundCount(), 0) << "rotation snaps silently";
}

TEST_F(EditOperationViewTest, TheCentreSnapsToTheCanvasCentreLineWithOneTickPerEntry) {
    first->setTrans(placement(1, 0, -60, 40));
    select(first);
    Finger finger = down(centerOf(*first));
    // From tx = -60 the raw position becomes 0.4, near enough to the centre line to be set to 0.
    move({&finger}, {60.4, 0});
    EXPECT_EQ(first->trans().tx, 0) << "snapped exactly";
    EXPECT_EQ(first->trans().ty, 40);
    EXPECT_EQ(haptics->soundCount(), 1);
    EXPECT_EQ(haptics->calls().back().soundID, 1519);
    // Two 48-point ticks on the canvas's vertical centre line, at the frame's top and bottom edges.
    const auto& ticks = frame->referenceLineLayer()->path().elements();
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(ticks[0].points[0], (gfx::Point{200, 0}));
    EXPECT_EQ(ticks[1].points[0], (gfx::Point{200, 48}));
    EXPECT_EQ(ticks[2].points[0], (gfx::Point{200, kFrame.height() - 48}));
    EXPECT_EQ(ticks[3].points[0], (gfx::Point{200, kFrame.height()}));

    // The raw position is now 0.8 and still counts as aligned.
    move({&finger}, {0.4, 0}, 0, {}, 2);
    EXPECT_EQ(first->trans().tx, 0);
    EXPECT_EQ(haptics->soundCount(), 1) << "staying aligned gives no tick";
    move({&finger}, {10, 0}, 0, {}, 2);
    // Snapping changes what is shown but not the distance counted: -60 + 60.4 + 0.4 + 10 = 10.8.
    // Had the pan gone on from the snapped 0, the result would differ.
    EXPECT_NEAR(first->trans().tx, 10.8, 1e-9);
    EXPECT_TRUE(frame->referenceLineLayer()->path().isEmpty());
    // Raw 0.3, so the layer snaps once more after having left the line.
    move({&finger}, {-10.5, 0}, 0, {}, 2);
    EXPECT_EQ(first->trans().tx, 0);
    EXPECT_EQ(haptics->soundCount(), 2) << "re-entering ticks again";
    lift(finger);
    EXPECT_TRUE(frame->referenceLineLayer()->path().isEmpty());
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_EQ(delegate->transformStates.front(), State::Began);
    EXPECT_EQ(delegate->transformStates.back(), State::Ended);
}

TEST_F(EditOperationViewTest, OuterEdgesSnapToTheCanvasEdgesTheRightOneWinning) {
    struct Case {
        double width, startTx, panX;
        double wantMinX, wantMaxX;
    };
    // Left edge only: the extent starts at exactly 0. Both sides within a point: the right edge wins.
    const Case cases[] = {{100, -120, -29.6, 0, 100}, {399, 20, -20.2, 1, 400}};
    for (const auto& c : cases) {
        first->content = {c.width, 80};
        first->setTrans(placement(1, 0, c.startTx, 60));
        select(first);
        // Forgets the ticks of the case before, so the count below belongs to this drag.
        haptics->clear();
        // Lands outside the layer's box, which spans y 320 to 400 in the window. With a layer
        // selected, the pan moves it all the same.
        Finger finger = down({200, 300});
        move({&finger}, {c.panX, 0});
        EXPECT_NEAR(frame->minX(), c.wantMinX, 1e-9) << c.width;
        EXPECT_NEAR(frame->maxX(), c.wantMaxX, 1e-9) << c.width;
        EXPECT_EQ(first->trans().ty, 60);
        EXPECT_GE(haptics->soundCount(), 1) << c.width;
        lift(finger);
    }
}

TEST_F(EditOperationViewTest, TheHandleScalesAndTurnsAboutTheCentre) {
    for (double start : {45.0, 1.0}) {
        first->content = {100, 100};
        first->setTrans(placement(1, start * kDegree, 0, 0));
        select(first);
        // Converted to window coordinates, in which both the layer's centre and the touches are
        // given.
        const gfx::Point handle = frame->convert(frame->zoomButton()->center(), nullptr);
        const gfx::Point center = centerOf(*first);
        // Unit vector from the centre towards the handle. Dragging along it changes the distance
        // but not the direction, so any turn in the result comes from snapping.
        const gfx::Point unit =
            (handle - center) * (1 / std::hypot(handle.x - center.x, handle.y - center.y));
        // The drag begins (past the pan's threshold) 100 points from the centre and ends at 200.
        Finger finger = down(center + unit * 88);
        // Sent as a single step, so the drag begins exactly 100 points out and not somewhere on
        // the way.
        move({&finger}, unit * 12, 0, {}, 1);
        move({&finger}, unit * 100, 0, {}, 10);
        lift(finger);
        // The scale follows the ratio of the distances from the centre, 200 / 100 = 2.
        EXPECT_NEAR(scaleOf(first->trans()), 2, 1e-9) << start;
        // The 45° start keeps its angle, while the 1° start is close enough to zero to snap to it.
        EXPECT_NEAR(angleOf(first->trans()) / kDegree, start == 45 ? 45 : 0, 1e-5) << start;
        EXPECT_EQ(first->trans().tx, 0);
        EXPECT_EQ(delegate->ended.back(), first.get());
    }
}

TEST_F(EditOperationViewTest, AnAnimatedSelectionPulsesOnTheNextTurnWithOneTick) {
    frame->setTargetView(first, ActionViewOptions{}, true);
    // Selecting does nothing yet; the tick and the pulse start with the next turn.
    EXPECT_EQ(haptics->soundCount(), 0);
    runTurns(1);
    EXPECT_EQ(haptics->soundCount(), 1);
    // The transform for growing by 2% about the point (tx, ty), measured from the view's middle.
    // For (-100, -100) that is a scale of 1.02 with a shift of (2, 2), which keeps the layer's
    // centre in place although the view covers the whole canvas.
    const auto pulse = [](const gfx::AffineTransform& model, double tx, double ty) {
        return gfx::AffineTransform::translation(-tx, -ty)
            .concatenating(gfx::AffineTransform::scale(1.02, 1.02))
            .concatenating(gfx::AffineTransform::translation(tx, ty))
            .concatenating(model);
    };
    EXPECT_EQ(first->transform(), pulse({}, -100, -100));
    // The frame and the canvas share their middle, (200, 300) in the window, so the same offset
    // serves both and they grow together.
    EXPECT_EQ(frame->transform(), pulse({}, -100, -100));
    // Looks for the animation by the property it drives, so the test does not depend on its key.
    // Returns null if `transform` is not being animated.
    const auto animationOf = [](const ui::View& view) -> std::shared_ptr<const ui::Animation> {
        for (const auto& key : view.layer()->animationKeys())
            if (auto animation = view.layer()->animation(key);
                animation && animation->keyPath() == "transform")
                return animation;
        return nullptr;
    };
    auto grow = animationOf(*first);
    ASSERT_TRUE(grow);
    EXPECT_EQ(grow->duration(), 0.2);
    EXPECT_EQ(grow->timingFunction(), ui::TimingFunction::easeIn());
    // When the growing time is over, the transforms return to identity with a second animation.
    advance(0.2);
    runTurns(1);
    EXPECT_TRUE(first->transform().isIdentity());
    EXPECT_TRUE(frame->transform().isIdentity());
    auto shrink = animationOf(*first);
    ASSERT_TRUE(shrink);
    EXPECT_EQ(shrink->timingFunction(), ui::TimingFunction::easeOut());
    settle();
    // Still one: shrinking back gives no tick of its own.
    EXPECT_EQ(haptics->soundCount(), 1);
}

TEST_F(EditOperationViewTest, CornerViewsFollowTheBoardAndTheOptions) {
    // Clearing an empty selection calls nothing.
    frame->setTargetView(nullptr, std::nullopt, false);
    runTurns(1);
    EXPECT_EQ(delegate->calls(), 0);

    first->setTrans(placement(1.5, 30 * kDegree, -40, 20));
    ActionViewOptions options;
    for (auto* corner : {&options.topLeft, &options.topRight, &options.bottomRight, &options.bottomLeft})
        *corner = ui::make<ui::View>(gfx::Rect{0, 0, 20, 20});
    select(first, options);
    ASSERT_EQ(delegate->targets.size(), 1u);
    EXPECT_EQ(delegate->targets[0], first.get());
    EXPECT_FALSE(frame->boardLayer()->isHidden());
    // The board's size before turning: the 100 × 80 content at scale 1.5.
    const double w = 150, h = 120;
    // The canvas middle plus the layer's shift gives (160, 220) in the layer view, which is (160,
    // 270) in the frame.
    const gfx::Point boardCenter = first->convert(gfx::Point{200 - 40, 200 + 20}, frame.get());
    const auto turn = gfx::AffineTransform::rotation(30 * kDegree);
    // Corner points on the unturned board, pushed out by 14 above and below. Top left, for
    // example, lies at (-75, -74) from the board's centre and is then turned by 30° with it.
    const std::pair<std::shared_ptr<ui::View>, gfx::Point> corners[] = {{options.topLeft, {0, -14}},
                                                                        {options.topRight, {w, -14}},
                                                                        {options.bottomRight, {w, h + 14}},
                                                                        {options.bottomLeft, {0, h + 14}}};
    for (const auto& [view, point] : corners) {
        const gfx::Point want = boardCenter + turn.apply(gfx::Point{point.x - w / 2, point.y - h / 2});
        EXPECT_NEAR(view->center().x, want.x, 1e-9);
        EXPECT_NEAR(view->center().y, want.y, 1e-9);
        // Corner views turn with the board but are not scaled with the layer.
        EXPECT_EQ(view->transform(), turn);
        EXPECT_EQ(view->superview(), frame.get());
        EXPECT_FALSE(view->isHidden());
    }
    EXPECT_FALSE(frame->zoomButton()->superview()) << "the caller's bottom-right view stays";

    // Without a bottom-right view the handle takes its place; without options nothing is attached.
    select(second, ActionViewOptions{
                       .topLeft = options.topLeft, .topRight = {}, .bottomLeft = {}, .bottomRight = {}});
    // A new selection also removes the corner views that its options no longer name.
    EXPECT_FALSE(options.topRight->superview());
    EXPECT_EQ(frame->actionViewOptions()->bottomRight, frame->zoomButton());
    EXPECT_EQ(frame->zoomButton()->superview(), frame.get());
    select(second, std::nullopt);
    EXPECT_FALSE(frame->zoomButton()->superview());
    EXPECT_FALSE(options.topLeft->superview());

    // Clearing a real selection is reported, with a null view, whereas clearing an empty one at
    // the start of the test was not.
    frame->setTargetView(nullptr, std::nullopt, false);
    EXPECT_TRUE(frame->boardLayer()->isHidden());
    EXPECT_EQ(delegate->targets.back(), nullptr);

    // The tint strokes the board and both guides.
    const auto red = gfx::Color::rgb(1, 0, 0);
    frame->setTintColor(red);
    for (const auto* shape : {&frame->boardLayer(), &frame->referenceLineLayer(), &frame->angleLineLayer()})
        EXPECT_EQ((*shape)->strokeColor(), red);
}

TEST_F(EditOperationViewTest, APanFromEmptyCanvasMovesNothingAndTapsSelect) {
    const auto before = std::pair{first->trans(), second->trans()};
    // The path runs at y 150, above both layers' boxes, so neither its start nor its end touches a
    // layer.
    drag({200, 150}, {300, 150});
    ASSERT_EQ(delegate->selections.size(), 1u) << "asked once, at the pan's start";
    EXPECT_FALSE(frame->targetView());
    EXPECT_EQ(first->trans(), before.first);
    EXPECT_EQ(second->trans(), before.second);
    EXPECT_EQ(delegate->ended.size(), 1u) << "the pan still ends";

    tap(centerOf(*second));
    EXPECT_EQ(frame->targetView(), second);
    // A pan that starts on a layer while nothing is selected selects it and moves it.
    frame->setTargetView(nullptr, std::nullopt, false);
    drag(centerOf(*first), centerOf(*first) + gfx::Point{0, 30});
    EXPECT_EQ(frame->targetView(), first);
    // The whole finger travel counts, -100 + 30, including the part that passed before the pan was
    // recognised.
    EXPECT_EQ(first->trans().ty, -70);
    EXPECT_EQ(delegate->ended.back(), first.get());
    // A later pinch on it ends normally.
    const size_t endings = delegate->ended.size();
    pinch(centerOf(*first), 1.2);
    EXPECT_EQ(delegate->ended.size(), endings + 1);
}

} // namespace
} // namespace editor
