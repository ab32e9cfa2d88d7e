/*
 * Drives the three waiting views on a 200 by 200 test screen and checks what they draw, how they
 * animate and how they answer layout and app state changes. The fixture supplies a white root view
 * in an active application, and each test adds its views to that root or inspects them alone. Time
 * comes from the fixture's clock, so animation values are read at chosen moments. Layout results
 * are read only after runTurns() has given the views a turn to lay out.
 */
#include <help/BreatheAnimationView.h>
#include <help/CircleLoadingView.h>
#include <help/VideoAnimationView.h>

#include <foundation/ColorUtilities.h>

#include <media/LoopingVideoView.h>

#include <core/Bundle.h>
#include <core/ManualClock.h>
#include <ui/Animation.h>
#include <ui/Application.h>
#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/ShapeLayer.h>

#include <gfx/LineStyle.h>
#include <gfx/Path.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace help {
namespace {

constexpr double kPi = std::numbers::pi;
// The pink 0.99, 0.26, 0.42 in 8-bit channels: 0.99 × 255 is about 252, 0.26 × 255 about 66 and
// 0.42 × 255 about 107. The named main colour is close to it but not equal, so pixels are compared
// with a tolerance.
constexpr testkit::Pixel kPink{252, 66, 107, 255};

class WaitingViewsTest : public testkit::ScreenTest {
protected:
    // At scale 1 a point is one pixel, so the coordinates the tests probe are also view
    // coordinates.
    WaitingViewsTest() : ScreenTest({200, 200}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        root->setBackgroundColor(gfx::Color::white());
        window().setRootView(root);
        // The application has to be active before a test begins, so that a later resignActive() is
        // a real change of state.
        ui::Application::shared().becomeActive();
        runTurns(1);
    }

    double now() { return clock().now(); }
    // An animation without a value at that time gives NAN, which fails every EXPECT_NEAR instead
    // of passing as some number.
    static double valueOf(const ui::Animation& animation, double time) {
        auto value = animation.valueAt(time, 0.0);
        return value ? std::get<double>(*value) : NAN;
    }

    std::shared_ptr<ui::View> root;
};

// ---- CircleLoadingView ------------------------------------------------------------------------------

TEST_F(WaitingViewsTest, TheCircleIsAnOpenArcInTheMainColour) {
    auto circle = ui::make<CircleLoadingView>(gfx::Rect{50, 50, 100, 100});
    root->addSubview(circle);
    runTurns(1);
    const auto& shape = *circle->shapeLayer();
    EXPECT_EQ(shape.superlayer(), circle->layer().get());
    EXPECT_EQ(shape.strokeColor(),
              foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light));
    EXPECT_EQ(shape.fillColor(), gfx::Color::clear());
    EXPECT_DOUBLE_EQ(shape.lineWidth(), 5);
    EXPECT_EQ(shape.lineCap(), gfx::LineCap::Round);
    EXPECT_EQ(shape.frame(), (gfx::Rect{0, 0, 100, 100}));
    // Radius 50 about the centre: drawn at the top (270 degrees), open at 342 degrees (the 36-degree gap
    // after 1.8 pi).
    EXPECT_TRUE(pixelNear({100, 49.5}, kPink, 12));
    // The probe sits at radius 48, inside the band from 47.5 to 52.5 that a 5-point line covers,
    // at about (145.7, 85.2). White there therefore means the arc is open, not that the probe
    // missed the line. The round caps reach only 2.5 points into a gap about 31 points long.
    EXPECT_TRUE(pixelNear({100 + 48 * std::cos(1.9 * kPi), 100 + 48 * std::sin(1.9 * kPi)}, testkit::white));

    // A new size redraws the arc at the next layout.
    circle->setFrame({0, 0, 60, 40});
    runTurns(1);
    // The radius is half the shorter side, 40 / 2 = 20, so the right edge is 30 + 20 = 50 and not
    // the view's 60. These are the path's bounds, without the line width.
    auto box = circle->shapeLayer()->path().bounds();
    EXPECT_NEAR(box.origin.y, 0, 0.01) << "radius 20 about (30, 20)";
    EXPECT_NEAR(box.origin.x + box.size.width, 50, 0.01);
    EXPECT_NEAR(box.origin.y + box.size.height, 40, 0.01);
}

TEST_F(WaitingViewsTest, TheCircleFallsBackToItsOwnPinkOnlyWithoutTheNamedColour) {
    testkit::TemporaryFolder empty;
    auto original = core::Bundle::main().bundlePath();
    core::Bundle::setMainBundleFolder(empty.path());
    auto fallback = ui::make<CircleLoadingView>(gfx::Rect{0, 0, 40, 40});
    // The folder is put back before the colour is read, so the fallback must have been chosen
    // while the view was being made. The setting is shared by the whole process, and the next view
    // needs the real bundle.
    core::Bundle::setMainBundleFolder(original);
    EXPECT_EQ(fallback->shapeLayer()->strokeColor(), gfx::Color::rgb(0.99, 0.26, 0.42));
    auto named = ui::make<CircleLoadingView>(gfx::Rect{0, 0, 40, 40});
    EXPECT_NE(named->shapeLayer()->strokeColor(), gfx::Color::rgb(0.99, 0.26, 0.42));
}

TEST_F(WaitingViewsTest, TheCircleTurnsOnceASecondForEverWithOneAnimation) {
    auto circle = ui::make<CircleLoadingView>(gfx::Rect{50, 50, 100, 100});
    root->addSubview(circle);
    double start = now();
    circle->startAnimation();
    advance(0.1);
    // A second start must leave the running turn alone. If it restarted at 0.1 s, the angle at
    // 0.25 s would be 0.3 pi instead of the pi / 2 expected below.
    circle->startAnimation();
    const auto& shape = *circle->shapeLayer();
    EXPECT_EQ(shape.animationKeys(), (std::vector<std::string>{"rotationAnimation"}));
    auto rotation = shape.animation(CircleLoadingView::rotationAnimationKey);
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->keyPath(), "transform.rotation");
    EXPECT_NEAR(valueOf(*rotation, start + 0.25), kPi / 2, 1e-6);
    EXPECT_NEAR(valueOf(*rotation, start + 1.25), 2.5 * kPi, 1e-6) << "each turn adds to the last";
    EXPECT_NEAR(valueOf(*rotation, start + 100.5), 201 * kPi, 1e-6);
    advance(0.15);
    auto presented = shape.presentation().value("transform.rotation");
    ASSERT_TRUE(presented);
    EXPECT_NEAR(std::get<double>(*presented), kPi / 2, 1e-6) << "on screen at 0.25 s";
}

// ---- BreatheAnimationView ---------------------------------------------------------------------------

TEST_F(WaitingViewsTest, TheBreathingDotIsATranslucentRoundPulseThatLetsTouchesThrough) {
    auto dot = ui::make<BreatheAnimationView>(gfx::Rect{80, 80, 40, 40});
    root->addSubview(dot);
    runTurns(1);
    ASSERT_TRUE(dot->backgroundColor());
    EXPECT_EQ(*dot->backgroundColor(), foundation::ColorUtilities::mainColor().withAlphaComponent(0.4));
    EXPECT_FALSE(dot->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(dot->layer()->cornerRadius(), 20);
    // The corner radius follows the shorter side at the next layout: 30 / 2 = 15, although the
    // width is still 40.
    dot->setFrame({80, 80, 40, 30});
    runTurns(1);
    EXPECT_DOUBLE_EQ(dot->layer()->cornerRadius(), 15);
}

TEST_F(WaitingViewsTest, TheDotPulsesWithAnEaseInBetween80And100Percent) {
    double start = now();
    auto dot = ui::make<BreatheAnimationView>(gfx::Rect{80, 80, 40, 40});
    root->addSubview(dot);
    dot->startAnimation();
    dot->startAnimation();
    EXPECT_EQ(dot->layer()->animationKeys(), (std::vector<std::string>{"scale"}));
    auto pulse = dot->layer()->animation("scale");
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->keyPath(), "transform.scale");
    struct Probe {
        double time;
        double scale;
        double tolerance;
    };
    // One swing takes 0.68 s and the way back mirrors it, so a full pulse is 1.36 s. Halfway up, a
    // linear curve would give 0.9; the ease-in gives 0.863. The same 0.863 at 1.02 s shows the
    // curve running backwards, as a new ease-in on the way down would give about 0.937.
    for (const auto& p : {Probe{0, 0.8, 1e-6}, Probe{0.34, 0.863, 0.005}, Probe{0.68, 1.0, 1e-6},
                          Probe{1.02, 0.863, 0.005}, Probe{1.36, 0.8, 1e-6}, Probe{5 * 1.36, 0.8, 1e-6}})
        EXPECT_NEAR(valueOf(*pulse, start + p.time), p.scale, p.tolerance) << "at " << p.time << " s";
}

TEST_F(WaitingViewsTest, HidingTheDotRemovesThePulseAndShowingRestartsIt) {
    auto dot = ui::make<BreatheAnimationView>(gfx::Rect{80, 80, 40, 40});
    root->addSubview(dot);
    advance(0.5);
    dot->setHidden(true);
    EXPECT_TRUE(dot->layer()->animationKeys().empty());
    advance(0.3);
    dot->setHidden(false);
    auto pulse = dot->layer()->animation("scale");
    ASSERT_NE(pulse, nullptr);
    // The pulse starts over from its smallest size. Had it run on through the 0.8 s that have
    // passed, it would be just past its peak at 0.68 s, well above 0.8.
    EXPECT_NEAR(valueOf(*pulse, now()), 0.8, 1e-6);
    auto presented = dot->layer()->presentation().value("transform.scale");
    ASSERT_TRUE(presented);
    EXPECT_NEAR(std::get<double>(*presented), 0.8, 1e-6);
}

// ---- VideoAnimationView -----------------------------------------------------------------------------

TEST_F(WaitingViewsTest, TheVideoViewPausesAndPlaysItsPlayerWithTheApp) {
    auto empty = ui::make<VideoAnimationView>(gfx::Rect{0, 0, 100, 60});
    EXPECT_EQ(empty->frame(), (gfx::Rect{0, 0, 100, 60}));
    EXPECT_FALSE(empty->videoName || empty->videoPath || empty->playerItem || empty->player ||
                 empty->playerLooper || empty->playerLayer);

    auto video = ui::make<VideoAnimationView>(gfx::Rect{0, 100, 100, 60});
    // The test fills in the player members by hand, with one looping view serving as both player
    // and looper.
    video->player = ui::make<media::LoopingVideoView>();
    video->playerLooper = video->player;
    video->playerLayer = video->player->layer();
    video->addSubview(video->player);
    root->addSubview(empty);
    root->addSubview(video);

    auto& application = ui::Application::shared();
    application.resignActive();
    application.becomeActive();
    using Call = media::LoopingVideoView::Call;
    // The exact list also shows that making the player and adding it to the views called neither
    // play nor pause.
    EXPECT_EQ(video->player->callLog(), (std::vector<Call>{Call::Pause, Call::Play}));
    EXPECT_FALSE(empty->player) << "without a player nothing is called";

    runTurns(1);
    // The player fills the view's own bounds, so its origin is 0, 0 and not the 0, 100 of the
    // view's frame.
    EXPECT_EQ(video->player->frame(), (gfx::Rect{0, 0, 100, 60}));
    video->setFrame({0, 100, 150, 80});
    runTurns(1);
    EXPECT_EQ(video->player->frame(), (gfx::Rect{0, 0, 150, 80}));
}

} // namespace
} // namespace help
