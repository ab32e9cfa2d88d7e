/*
 * Checks animation timing against values worked out by hand, from bare timing curves through
 * animations on layers to animated changes of views, and display links at the end. Tests start an
 * animation, move the clock with advance() and compare the layer's presentation, which is what
 * shows on screen, with its model, which an explicit layer animation leaves alone and a view
 * animation sets at once. Stops and completions are recorded in local logs or counters, to show
 * that they come once, in the right order and with the right finished flag. Some completions are
 * delivered in a later turn of the loop, so those checks call turn() or drain the loop first.
 */
#include "support/UiTest.h"

#include <ui/BasicAnimation.h>
#include <ui/DisplayLink.h>
#include <ui/KeyframeAnimation.h>
#include <ui/Layer.h>
#include <ui/TimingFunction.h>
#include <ui/Transaction.h>
#include <ui/View.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

double bezier(double a, double b, double t) {
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// The length of the transformed x axis, which is the scale whatever the rotation, as long as both
// axes are scaled alike.
double scaleOf(const gfx::AffineTransform& t) {
    return std::hypot(t.a, t.b);
}
// The result lies between -pi and pi, so whole turns are lost; expectAngle() compares it with
// larger angles.
double angleOf(const gfx::AffineTransform& t) {
    return std::atan2(t.b, t.a);
}

// Angles compared on the circle.
void expectAngle(double actual, double expected) {
    // Cosine and sine agree only for angles that differ by whole turns, so 3 pi / 2 matches the
    // -pi / 2 that atan2 gives. Comparing both also tells apart angles that share just one of
    // them.
    EXPECT_NEAR(std::cos(actual), std::cos(expected), 1e-9);
    EXPECT_NEAR(std::sin(actual), std::sin(expected), 1e-9);
}

} // namespace

TEST(TimingFunctionCurve, NamedCurvesFollowTheirBezierDefinition) {
    struct Case {
        const char* name;
        ui::TimingFunction function;
        double c1x, c1y, c2x, c2y;
    };
    const Case cases[] = {
        {"linear", ui::TimingFunction::linear(), 0, 0, 1, 1},
        {"ease in", ui::TimingFunction::easeIn(), 0.42, 0, 1, 1},
        {"ease out", ui::TimingFunction::easeOut(), 0, 0, 0.58, 1},
        {"ease in out", ui::TimingFunction::easeInEaseOut(), 0.42, 0, 0.58, 1},
        {"custom", ui::TimingFunction(0.8, 0, 0.2, 1), 0.8, 0, 0.2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.function(0), 0);
        EXPECT_EQ(c.function(1), 1);
        // The loop steps the curve's parameter, not the time: it works out the x and y of a point
        // on the curve and expects the function to give that y for that x. This way the test need
        // not solve the curve for x itself.
        for (double t = 0.05; t < 1; t += 0.05) {
            double x = bezier(c.c1x, c.c2x, t);
            EXPECT_NEAR(c.function(x), bezier(c.c1y, c.c2y, t), 1e-7);
        }
    }
    // Ease-in and ease-out mirror each other; ease-in-out is symmetric.
    for (double x = 0; x <= 1; x += 0.125) {
        // Turning ease in's control points (0.42, 0) and (1, 1) half a turn about (0.5, 0.5) gives
        // (0.58, 1) and (0, 0), which are those of ease out in reverse order. Steps of 0.125 are
        // exact in binary, so the loop does reach x = 1.
        EXPECT_NEAR(ui::TimingFunction::easeIn()(x), 1 - ui::TimingFunction::easeOut()(1 - x), 1e-7);
        EXPECT_NEAR(ui::TimingFunction::easeInEaseOut()(x), 1 - ui::TimingFunction::easeInEaseOut()(1 - x),
                    1e-7);
    }
}

TEST(TimingFunctionCurve, SpringSettlesAtTheEndAndOvershootsOnlyWhenUnderdamped) {
    struct Case {
        double damping;
        bool overshoots;
    };
    for (auto [damping, overshoots] : {Case{1.0, false}, Case{0.7, true}, Case{0.3, true}}) {
        SCOPED_TRACE(damping);
        auto spring = ui::TimingFunction::spring(damping, 0, 0.5);
        EXPECT_EQ(spring(1), 1);
        // The peak over a thousand samples decides whether the spring overshoots; the margin of
        // 1e-6 keeps rounding near 1 from counting as overshoot.
        double highest = 0;
        for (double u = 0; u < 1; u += 0.001)
            highest = std::max(highest, spring(u));
        EXPECT_EQ(highest > 1 + 1e-6, overshoots);
        // The end value is exactly 1, so the curve has to be close to it just before, or the last
        // frame would jump.
        EXPECT_NEAR(spring(0.999), 1, 0.01);
    }
    // The initial velocity (distances per second) sets the starting slope.
    auto fast = ui::TimingFunction::spring(1.0, 4.0, 0.5);
    double h = 1e-6;
    // The curve starts at 0, so its value at a tiny h divided by h is the starting slope. Time
    // runs from 0 to 1 over the 0.5 s duration, so 4 distances per second become a slope of 4 *
    // 0.5 = 2.
    EXPECT_NEAR(fast(h) / h, 4.0 * 0.5, 1e-3);
}

class LayerAnimations : public UiTest {};

TEST_F(LayerAnimations, KeyframeRotationWithKeyTimesAndSegmentTimings) {
    auto layer = ui::make<ui::Layer>();
    ui::KeyframeAnimation spin("transform.rotation");
    spin.setValues({0.0, pi / 2, pi, 2 * pi});
    // Key times are fractions of the duration, one for each value: over 5 s they fall at 0, 1, 2.5
    // and 5 s. The three timing functions belong to the segments between them. At 1.75 s the
    // second segment is (1.75 - 1) / 1.5 = 0.5 through, and easing applies to that half, not to
    // the time of the whole animation.
    spin.setKeyTimes({0, 0.2, 0.5, 1});
    spin.setTimingFunctions(
        {ui::TimingFunction::linear(), ui::TimingFunction::easeIn(), ui::TimingFunction::linear()});
    spin.setDuration(5);
    layer->addAnimation(spin, "spin");

    struct Sample {
        double time;
        double angle;
    };
    auto easeIn = ui::TimingFunction::easeIn();
    const Sample samples[] = {
        {0.0, 0},
        {0.5, pi / 4},                           // a quarter of the way in the first segment (0..1 s)
        {1.0, pi / 2},                           // key time 0.2
        {1.75, pi / 2 + easeIn(0.5) * (pi / 2)}, // middle of the eased second segment (1..2.5 s)
        {2.5, pi},                               // key time 0.5
        {3.75, pi + 0.5 * pi},                   // middle of the last segment
        {4.9, pi + (2.4 / 2.5) * pi},
    };
    double now = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.time);
        // Samples hold times since the start while advance() takes a step, so the table has to be
        // in rising order.
        advance(s.time - now);
        now = s.time;
        expectAngle(angleOf(layer->presentation().transform), s.angle);
        EXPECT_TRUE(layer->transform().isIdentity()); // the model never moves
    }
    // Now 5.1 s have passed, beyond the 5 s duration. The animation is removed by default, and the
    // presentation falls back to the untouched model.
    advance(0.2);
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_TRUE(layer->presentation().transform.isIdentity());
}

TEST_F(LayerAnimations, AutoreversingEndlessScaleAnimation) {
    auto layer = ui::make<ui::Layer>();
    ui::BasicAnimation pulse("transform.scale");
    pulse.setFromValue(0.8);
    pulse.setToValue(1.0);
    pulse.setDuration(0.68);
    pulse.setRepeatCount(ui::Animation::infinity);
    pulse.setAutoreverses(true);
    pulse.setTimingFunction(ui::TimingFunction::easeIn());
    pulse.setRemovedOnCompletion(false);
    layer->addAnimation(pulse, "scale");

    auto easeIn = ui::TimingFunction::easeIn();
    struct Sample {
        double time;
        double scale;
    };
    // A pass there and back takes 2 * 0.68 = 1.36 s. At 1.19 s the way back is (1.19 - 0.68) /
    // 0.68 = 0.75 done, so the curve is read at 1 - 0.75 = 0.25. The last sample lies a hundred
    // passes on and has to match the one at 0.34 s, which shows that no error builds up.
    const Sample samples[] = {
        {0.17, 0.8 + 0.2 * easeIn(0.25)},
        {0.34, 0.8 + 0.2 * easeIn(0.5)},
        {0.68, 1.0},
        {1.02, 0.8 + 0.2 * easeIn(0.5)}, // coming back: the curve played backwards
        {1.19, 0.8 + 0.2 * easeIn(0.25)},
        {1.36, 0.8},
        {1.53, 0.8 + 0.2 * easeIn(0.25)}, // the next pass
        {100.0 * 1.36 + 0.34, 0.8 + 0.2 * easeIn(0.5)},
    };
    double now = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s.time);
        advance(s.time - now);
        now = s.time;
        EXPECT_NEAR(scaleOf(layer->presentation().transform), s.scale, 1e-9);
    }
    EXPECT_TRUE(layer->transform().isIdentity());
    // Asserted, because the next line dereferences the result.
    ASSERT_TRUE(layer->animation("scale"));
    EXPECT_EQ(layer->animation("scale")->keyPath(), "transform.scale");
    layer->removeAnimation("scale");
    EXPECT_EQ(layer->animation("scale"), nullptr);
    EXPECT_TRUE(layer->presentation().transform.isIdentity());
}

TEST_F(LayerAnimations, CumulativeRotationKeepsTurning) {
    auto layer = ui::make<ui::Layer>();
    ui::BasicAnimation turn("transform.rotation");
    turn.setToValue(2 * pi);
    turn.setDuration(1);
    // Each repeat goes on from where the last one ended. After 1.25 s that is one whole turn plus
    // a quarter, 2 pi + pi / 2 = 2.5 pi; ten seconds later it is 11.25 turns.
    turn.setCumulative(true);
    turn.setRepeatCount(ui::Animation::infinity);
    layer->addAnimation(turn, "rotationAnimation");
    advance(1.25);
    auto value = layer->presentation().value("transform.rotation");
    ASSERT_TRUE(value);
    expectAngle(std::get<double>(*value), 2.5 * pi);
    advance(10);
    expectAngle(angleOf(layer->presentation().transform), 11.25 * 2 * pi);
}

TEST_F(LayerAnimations, EndRemovesOrHoldsAsConfiguredAndStopsOnce) {
    struct Case {
        bool removed;
        ui::FillMode fill;
        double afterEnd;
        size_t keysAfterEnd;
    };
    // Three ways to end: removed, so the model's 1.0 shows and no key is left; kept and filling
    // forwards, so the last value 0.2 stays on screen; kept without a fill, so the key remains but
    // the model's value shows again.
    for (auto c : {Case{true, ui::FillMode::Removed, 1.0, 0}, Case{false, ui::FillMode::Forwards, 0.2, 1},
                   Case{false, ui::FillMode::Removed, 1.0, 1}}) {
        auto layer = ui::make<ui::Layer>();
        ui::BasicAnimation fade("opacity");
        fade.setFromValue(1.0);
        fade.setToValue(0.2);
        fade.setDuration(1);
        fade.setRemovedOnCompletion(c.removed);
        fade.setFillMode(c.fill);
        std::vector<bool> stops;
        fade.didStop = [&](bool finished) { stops.push_back(finished); };
        layer->addAnimation(fade, "fade");
        advance(0.5);
        // Halfway from 1.0 to 0.2 is 0.6.
        EXPECT_NEAR(layer->presentation().opacity, 0.6, 1e-9);
        EXPECT_TRUE(stops.empty());
        advance(0.5);
        EXPECT_EQ(stops, std::vector<bool>{true});
        advance(1);
        // An animation that stays on the layer past its end must not report its stop a second
        // time.
        EXPECT_EQ(stops, std::vector<bool>{true});
        EXPECT_NEAR(layer->presentation().opacity, c.afterEnd, 1e-9);
        EXPECT_EQ(layer->animationKeys().size(), c.keysAfterEnd);
        EXPECT_EQ(layer->opacity(), 1.0);
    }
}

TEST_F(LayerAnimations, ReplacingOrRemovingStopsUnfinished) {
    auto layer = ui::make<ui::Layer>();
    std::vector<std::string> log;
    ui::BasicAnimation first("position.x");
    first.setToValue(100.0);
    first.setDuration(1);
    first.didStop = [&](bool finished) { log.push_back(finished ? "first done" : "first stopped"); };
    // The copy takes over the target, the duration and the callback, so the callback has to be
    // replaced for the log to tell the two apart.
    ui::BasicAnimation second = first;
    second.didStop = [&](bool finished) { log.push_back(finished ? "second done" : "second stopped"); };
    layer->addAnimation(first, "move");
    advance(0.5);
    layer->addAnimation(second, "move");
    // No time passes and no turn runs between adding the second animation and this check:
    // replacing the one under the same key reports the stop, as unfinished, within the call.
    EXPECT_EQ(log, std::vector<std::string>{"first stopped"});
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"move"});
    layer->removeAllAnimations();
    EXPECT_EQ(log, (std::vector<std::string>{"first stopped", "second stopped"}));
    // By now both would have run out; neither may report again.
    advance(2);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(LayerAnimations, FlashInsideTransactionRunsCompletionAfterTheLastPass) {
    auto layer = ui::make<ui::Layer>();
    int completions = 0;
    ui::Transaction::begin();
    ui::Transaction::setCompletionBlock([&] {
        ++completions;
        layer->removeAllAnimations();
    });
    ui::KeyframeAnimation flash("opacity");
    // Without key times the three values are spread evenly, at 0, 0.25 and 0.5 s, and the way back
    // doubles one repeat to 1 s. At 0.875 s the way back is 0.375 s old, which is the picture at
    // 0.125 s: half of 0.3, or 0.15.
    flash.setValues({0.0, 0.3, 0.0});
    flash.setDuration(0.5);
    flash.setAutoreverses(true);
    flash.setRepeatCount(1);
    layer->addAnimation(flash, "opacity");
    ui::Transaction::commit();

    const std::pair<double, double> samples[] = {
        {0.125, 0.15}, {0.25, 0.3}, {0.5, 0.0}, {0.75, 0.3}, {0.875, 0.15}};
    double now = 0;
    for (auto [time, opacity] : samples) {
        advance(time - now);
        now = time;
        EXPECT_NEAR(layer->presentation().opacity, opacity, 1e-9) << time;
    }
    // At 0.875 s the way back is still running, so the end of the forward half alone must not
    // trigger the completion.
    EXPECT_EQ(completions, 0);
    advance(1.0 - now);
    turn();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(layer->animationKeys().empty());

    // With nothing added, the completion still comes, in a later turn.
    ui::Transaction::begin();
    // Commit itself must not call this block: the count is still 1 right after it and rises to 2
    // with the next turn.
    ui::Transaction::setCompletionBlock([&] { ++completions; });
    ui::Transaction::commit();
    EXPECT_EQ(completions, 1);
    turn();
    EXPECT_EQ(completions, 2);
}

class ViewAnimations : public UiTest {};

TEST_F(ViewAnimations, PresentationFollowsTheCurveAndCompletionFiresOnce) {
    struct Case {
        ui::View::AnimationCurve curve;
        ui::TimingFunction function;
    };
    const Case cases[] = {
        {ui::View::AnimationCurve::EaseInOut, ui::TimingFunction::easeInEaseOut()},
        {ui::View::AnimationCurve::EaseIn, ui::TimingFunction::easeIn()},
        {ui::View::AnimationCurve::EaseOut, ui::TimingFunction::easeOut()},
        {ui::View::AnimationCurve::Linear, ui::TimingFunction::linear()},
    };
    for (const auto& c : cases) {
        auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
        std::vector<bool> completions;
        ui::View::animate(
            2.0, 0, {c.curve}, [&] { view->setAlpha(0); },
            [&](bool finished) { completions.push_back(finished); });
        EXPECT_EQ(view->alpha(), 0); // the model changes at once
        advance(0.5);
        // A quarter of the 2 s has passed. Alpha runs from 1 to 0, so what is left on screen is
        // one minus the curve at 0.25.
        EXPECT_NEAR(view->layer()->presentation().opacity, 1 - c.function(0.25), 1e-9);
        advance(0.5);
        EXPECT_NEAR(view->layer()->presentation().opacity, 1 - c.function(0.5), 1e-9);
        EXPECT_TRUE(completions.empty());
        advance(1.0);
        EXPECT_EQ(completions, std::vector<bool>{true});
        advance(1.0);
        // The extra second and turns give a repeated completion the chance to show up.
        turn(3);
        EXPECT_EQ(completions, std::vector<bool>{true});
        EXPECT_EQ(view->layer()->presentation().opacity, 0);
    }
}

TEST_F(ViewAnimations, NewAnimationOfTheSamePropertyInterruptsFromWhereItWas) {
    auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    std::vector<std::string> log;
    ui::View::animate(
        1.0, 0, {ui::View::AnimationCurve::Linear},
        [&] {
            // The view's centre starts at x = 50, so halfway through the linear run to 150 it
            // shows at 100.
            view->setCenter({150, 50});
        },
        [&](bool finished) { log.push_back(finished ? "first finished" : "first interrupted"); });
    advance(0.5);
    EXPECT_NEAR(view->layer()->presentation().position.x, 100, 1e-9);
    ui::View::animate(
        1.0, 0, {ui::View::AnimationCurve::Linear},
        [&] {
            view->setCenter({50, 50});
        },
        [&](bool finished) { log.push_back(finished ? "second finished" : "second interrupted"); });
    // The new animation starts where the old one was on screen.
    EXPECT_NEAR(view->layer()->presentation().position.x, 100, 1e-9);
    // The first animation's completion is delivered by a turn of the loop, and with false, since
    // the second one replaced it before its end.
    turn();
    EXPECT_EQ(log, std::vector<std::string>{"first interrupted"});
    advance(0.5);
    // Halfway from the 100 taken over from the screen to the new target 50. A start from the
    // model's 150 would give 100 here.
    EXPECT_NEAR(view->layer()->presentation().position.x, 75, 1e-9);
    advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"first interrupted", "second finished"}));
}

TEST_F(ViewAnimations, DelayKeepsTheOldValueOnScreenUntilTheStart) {
    auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    ui::View::animate(1.0, 0.5, {ui::View::AnimationCurve::Linear}, [&] { view->setAlpha(0.5); });
    advance(0.25);
    EXPECT_EQ(view->layer()->presentation().opacity, 1.0);
    // One second after the call, the delay of 0.5 s is over and half of the run is done: halfway
    // from 1.0 to 0.5 is 0.75.
    advance(0.75);
    EXPECT_NEAR(view->layer()->presentation().opacity, 0.75, 1e-9);
}

namespace {

// A view whose layout gives its child the left half, so the child's frame changes through
// layoutSubviews() and not by a direct call from the test.
class SplitView : public ui::View {
public:
    std::shared_ptr<ui::View> left = ui::make<ui::View>();

protected:
    void initialize() override {
        View::initialize();
        addSubview(left);
    }
    void layoutSubviews() override { left->setFrame({0, 0, bounds().size.width / 2, bounds().size.height}); }
};

} // namespace

TEST_F(ViewAnimations, FramesSetByALayoutPassInsideTheBlockAnimate) {
    auto split = ui::make<SplitView>();
    split->setFrame({0, 0, 200, 100});
    // Lays out before the animation, so the child starts from a settled width of 100.
    split->layoutIfNeeded();
    ui::View::animate(1.0, 0, {ui::View::AnimationCurve::Linear}, [&] {
        split->setFrame({0, 0, 400, 100});
        // The layout has to run inside the block for the child's new frame to be animated with the
        // rest. The child then goes from 100 to 200 and shows 150 halfway, while its parent goes
        // from 200 to 400 and shows 300.
        split->layoutIfNeeded();
    });
    EXPECT_EQ(split->left->frame(), (gfx::Rect{0, 0, 200, 100}));
    advance(0.5);
    EXPECT_NEAR(split->left->layer()->presentation().bounds.size.width, 150, 1e-9);
    EXPECT_NEAR(split->layer()->presentation().bounds.size.width, 300, 1e-9);
}

TEST_F(ViewAnimations, PerformWithoutAnimationAndEmptyBlocks) {
    auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    std::vector<bool> completions;
    ui::View::animate(
        1.0, [&] { ui::View::performWithoutAnimation([&] { view->setAlpha(0.3); }); },
        [&](bool finished) { completions.push_back(finished); });
    // The inner call keeps the change out of the surrounding animation, so the new alpha shows at
    // once. The completion still comes, as finished, but waits for a turn.
    EXPECT_FALSE(view->layer()->hasAnimations());
    EXPECT_EQ(view->layer()->presentation().opacity, 0.3);
    EXPECT_TRUE(completions.empty());
    turn();
    EXPECT_EQ(completions, std::vector<bool>{true});

    // Raw layers (not a view's) and disabled actions never animate.
    auto raw = ui::make<ui::Layer>();
    ui::View::animate(1.0, [&] {
        raw->setOpacity(0.5);
        // This turns animation off for a view's own layer, while the raw layer above stays still
        // although actions are on.
        ui::Transaction::withoutActions([&] { view->setAlpha(1.0); });
    });
    EXPECT_FALSE(raw->hasAnimations());
    EXPECT_FALSE(view->layer()->hasAnimations());
}

TEST_F(ViewAnimations, SpringOvershootsAndSettlesOnTheTarget) {
    auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    bool done = false;
    ui::View::animate(
        1.0, 0, 0.4, 0, {},
        [&] {
            view->setCenter({150, 50});
        },
        [&](bool finished) { done = finished; });
    double furthest = 0;
    // These 99 steps end at 0.99 s, just short of the 1 s duration, so the peak is taken while the
    // spring still runs; the 0.02 s after the loop carry it past its end.
    for (int i = 0; i < 99; ++i) {
        advance(0.01);
        furthest = std::max(furthest, view->layer()->presentation().position.x);
    }
    // The way is 100 long, so the spring with damping 0.4 has to pass the target by more than half
    // a percent of it.
    EXPECT_GT(furthest, 150.5);
    advance(0.02);
    EXPECT_TRUE(done);
    EXPECT_EQ(view->layer()->presentation().position, (gfx::Point{150, 50}));
}

TEST_F(ViewAnimations, DisplayLinkTicksEveryFrameUntilPausedOrInvalidated) {
    int ticks = 0;
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watched = owner;
    // The callback holds its own copy of owner. Once the local one is reset, the weak pointer
    // tells whether the callback is still kept.
    auto link = ui::DisplayLink::create([&ticks, owner](ui::DisplayLink& l) {
        ++ticks;
        EXPECT_NEAR(l.targetTimestamp() - l.timestamp(), 1.0 / 60, 1e-12);
    });
    owner.reset();
    advance(1.0);
    // Sixty ticks a second, give or take one for a frame that falls right at the edge of the
    // interval.
    EXPECT_NEAR(ticks, 60, 1);
    link->setPaused(true);
    int paused = ticks;
    advance(1.0);
    EXPECT_EQ(ticks, paused);
    link->setPaused(false);
    advance(0.5);
    // Half a second adds about 30 ticks; the paused second is not made up for.
    EXPECT_NEAR(ticks, paused + 30, 1);
    EXPECT_FALSE(watched.expired()); // the link keeps what its callback holds
    link->invalidate();
    int stopped = ticks;
    advance(1.0);
    EXPECT_EQ(ticks, stopped);
    // The link itself is still held here, so it is invalidate() that let go of the callback and
    // what it captured.
    EXPECT_TRUE(watched.expired());
}

TEST_F(ViewAnimations, CompletionStillComesWhenTheViewGoesAway) {
    auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    std::vector<bool> completions;
    ui::View::animate(
        1.0, [&] { view->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
    advance(0.5);
    // The test gives up its reference halfway through the animation. Draining the main loop then
    // brings the completion with false, as the animation did not reach its end.
    view = nullptr;
    core::RunLoop::main().drainMain();
    EXPECT_EQ(completions, std::vector<bool>{false});
    // Runs past the time when the animation would have ended, to show that no second completion
    // follows.
    advance(1);
    EXPECT_EQ(completions.size(), 1u);
}
