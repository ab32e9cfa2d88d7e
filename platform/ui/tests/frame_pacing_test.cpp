// The frames a presented window draws by itself: while an animation shows, one at each of the display's
// frame times, redrawing only what the animation covers; none for what cannot be seen (hidden, off screen,
// covered) or has ended, and none while nothing changes.
#include "support/UiTest.h"

#include <testkit/FrameRecorder.h>

#include <ui/BasicAnimation.h>
#include <ui/Layer.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/RunLoop.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// A small disc breathing between 80 % and full size, for ever.
void breathe(ui::View& dot) {
    ui::BasicAnimation pulse("transform.scale");
    pulse.setFromValue(0.8);
    pulse.setToValue(1.0);
    pulse.setDuration(0.68);
    pulse.setRepeatCount(ui::Animation::infinity);
    pulse.setAutoreverses(true);
    pulse.setRemovedOnCompletion(false);
    dot.layer()->addAnimation(pulse, "pulse");
}

bool contains(const gfx::Rect& outer, const gfx::Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

class FramePacing : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeScene();
    }
    void TearDown() override {
        frames.reset();
        window = nullptr;
        UiTest::TearDown();
    }

    // A window showing a card and, above it, a small dot; presented, its first frame drawn.
    void makeScene() {
        frames.reset();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 200, 300}, 2.0);
        window->setBackgroundColor(gfx::Color::white());
        panel = ui::make<ui::View>(gfx::Rect{0, 0, 200, 300});
        window->addSubview(panel);
        // Something else on screen that does not move.
        auto card = ui::make<ui::View>(gfx::Rect{20, 200, 160, 60});
        card->setBackgroundColor(gfx::Color::rgb(0.2, 0.4, 0.9));
        panel->addSubview(card);
        dot = ui::make<ui::View>(gfx::Rect{90, 40, 20, 20});
        dot->setBackgroundColor(gfx::Color::rgb(1, 0, 0).withAlphaComponent(0.4));
        dot->layer()->setCornerRadius(10);
        panel->addSubview(dot);
        frames = std::make_unique<testkit::FrameRecorder>(*window);
        turn(); // the first frame shows everything
    }

    // Where the dot may draw: its frame (its largest size) and the pixel beside an antialiased edge.
    gfx::Rect dotArea() const { return dot->frame().insetBy(-1, -1); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::View> dot;
    std::unique_ptr<testkit::FrameRecorder> frames;
};

TEST_F(FramePacing, ABreathingDotDrawsOneFramePerFrameTimeAndOnlyItself) {
    breathe(*dot);
    turn();
    frames->clear();
    advance(2.0);
    // 120 frame times in two seconds; the one frame of the change that started it came before.
    EXPECT_NEAR(double(frames->count()), 120, 1);
    double last = -1;
    for (const auto& frame : frames->frames()) {
        EXPECT_GT(frame.time, last) << "two frames at one time";
        last = frame.time;
        const double index = frame.time / ui::Window::frameInterval;
        EXPECT_NEAR(index, std::round(index), 1e-6) << "a frame off the display's frame times";
        EXPECT_FALSE(frame.rects.empty()) << "a frame at " << frame.time << " drew nothing";
        for (const auto& r : frame.rects)
            EXPECT_TRUE(contains(dotArea(), r))
                << "at " << frame.time << " a frame redrew " << r.minX() << "," << r.minY() << " "
                << r.width() << "x" << r.height() << " outside the dot";
    }
}

TEST_F(FramePacing, NothingDrawsForAnimationsThatCannotBeSeen) {
    struct Case {
        const char* name;
        std::function<void()> hide;
    };
    const Case cases[] = {
        {"the dot hidden", [this] { dot->setHidden(true); }},
        {"its superview hidden", [this] { panel->setHidden(true); }},
        {"its superview transparent", [this] { panel->setAlpha(0); }},
        {"the dot off screen",
         [this] {
             dot->setCenter({500, 40});
         }},
        {"clipped away by its superview",
         [this] {
             panel->setClipsToBounds(true);
             dot->setCenter({100, 400});
         }},
        {"covered by an opaque view above it",
         [this] {
             auto cover = ui::make<ui::View>(dot->frame().insetBy(-2, -2));
             cover->setBackgroundColor(gfx::Color::rgb(0.9, 0.9, 0.9));
             panel->addSubview(cover);
         }},
        {"under an opaque sheet with rounded corners over the whole screen",
         [this] {
             auto sheet = ui::make<ui::View>(gfx::Rect{0, 20, 200, 280});
             sheet->setBackgroundColor(gfx::Color::black());
             sheet->layer()->setCornerRadius(12);
             window->addSubview(sheet);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeScene();
        c.hide();
        breathe(*dot);
        turn(); // the change itself is drawn
        frames->clear();
        advance(2.0);
        EXPECT_EQ(frames->count(), 0u);
        EXPECT_FALSE(window->needsRender());
    }
}

// A layer over the dot hides it only when it is opaque, upright and painted after it, and it covers all
// of the dot; a sublayer of the dot moves with it.
TEST_F(FramePacing, AnimationsNotFullyCoveredKeepDrawing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const auto coverAbove = [this](const gfx::Rect& frame) {
        auto cover = ui::make<ui::View>(frame);
        cover->setBackgroundColor(gfx::Color::rgb(0.9, 0.9, 0.9));
        panel->addSubview(cover);
        return cover;
    };
    const Case cases[] = {
        {"an opaque view beneath it",
         [this] {
             auto under = ui::make<ui::View>(dot->frame().insetBy(-2, -2));
             under->setBackgroundColor(gfx::Color::rgb(0.9, 0.9, 0.9));
             panel->insertSubview(under, 0);
         }},
        {"a view above it covering only half", [&] { coverAbove(dot->frame().offsetBy(10, 0)); }},
        {"a translucent view above it", [&] { coverAbove(dot->frame().insetBy(-2, -2))->setAlpha(0.5); }},
        {"a view above it whose colour is translucent",
         [&] {
             coverAbove(dot->frame().insetBy(-2, -2))
                 ->setBackgroundColor(gfx::Color::rgb(0.9, 0.9, 0.9).withAlphaComponent(0.5));
         }},
        {"an opaque view above it inside a translucent one",
         [&] {
             auto group = coverAbove(panel->bounds());
             group->setBackgroundColor(gfx::Color::clear());
             group->setAlpha(0.5);
             auto cover = ui::make<ui::View>(dot->frame().insetBy(-2, -2));
             cover->setBackgroundColor(gfx::Color::black());
             group->addSubview(cover);
         }},
        {"a turned view above it",
         [&] {
             coverAbove(dot->frame().insetBy(-2, -2))->setTransform(gfx::AffineTransform::rotation(0.3));
         }},
        {"an opaque sublayer of the dot covering it",
         [this] {
             auto inside = ui::make<ui::View>(dot->bounds().insetBy(-4, -4));
             inside->setBackgroundColor(gfx::Color::black());
             dot->addSubview(inside);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeScene();
        c.arrange();
        breathe(*dot);
        turn();
        frames->clear();
        advance(1.0);
        EXPECT_NEAR(double(frames->count()), 60, 1);
        EXPECT_TRUE(window->needsRender());
    }
}

TEST_F(FramePacing, AnEndedAnimationStopsTheFrames) {
    ui::BasicAnimation once("transform.scale");
    once.setFromValue(0.8);
    once.setToValue(1.0);
    once.setDuration(0.5);
    dot->layer()->addAnimation(once, "once");
    turn();
    frames->clear();
    advance(0.5);
    const auto whileRunning = frames->count();
    EXPECT_NEAR(double(whileRunning), 30, 1);
    frames->clear();
    advance(2.0);
    EXPECT_LE(frames->count(), 1u) << "only the frame of its end";
    EXPECT_FALSE(window->needsRender());
}

TEST_F(FramePacing, AWindowWhoseContentsDoNotChangeDrawsNoFrame) {
    frames->clear();
    advance(2.0);
    turn(5);
    EXPECT_EQ(frames->count(), 0u);
    // A change is drawn in its own turn, once.
    dot->setBackgroundColor(gfx::Color::rgb(0, 1, 0));
    turn(3);
    ASSERT_EQ(frames->count(), 1u);
    EXPECT_TRUE(contains(dotArea(), frames->frames()[0].bounds()));
}

} // namespace
