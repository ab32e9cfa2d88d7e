/*
 * Drives an animation view on a small test screen and checks what it shows and which completions
 * it calls. Time is moved by hand, so expected positions can be worked out: a test sets an
 * animation, starts a play, advances the clock, then reads the red box's left edge from a
 * screenshot or compares the ordered list of recorded completions. The numbers rest on a sample
 * whose box starts at x 20 and moves 2 points a frame, 30 frames in one second. Where an animation
 * is drawn in the worker, the test waits for the frame instead of expecting it at once.
 */
#include "AnimationSamples.h"

#include <media/AnimationPlayer.h>
#include <media/AnimationView.h>
#include <media/FolderImageProvider.h>

#include <core/ManualClock.h>
#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>
#include <ui/Application.h>
#include <ui/Layer.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

namespace {

using testkit::TemporaryFolder;

using media::AnimationPlayer;
using media::AnimationView;
using LoopMode = AnimationView::LoopMode;

// A 100 × 100 animation view at the top left of a 200 × 200 screen at scale 1.
class AnimationViewTest : public testkit::ScreenTest {
protected:
    // At scale 1 a pixel is a point, so positions read from a screenshot compare directly with
    // view coordinates. The white background matters to boxLeft: its green of 255 fails the test
    // for red, so bare screen is not taken for the box.
    AnimationViewTest() : ScreenTest({200, 200}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        root->setBackgroundColor(gfx::Color::rgb(1, 1, 1));
        view = ui::make<AnimationView>(gfx::Rect{0, 0, 100, 100});
        view->setContentMode(ui::ContentMode::ScaleAspectFit);
        root->addSubview(view);
        window().setRootView(root);
        runTurns(1);
    }

    // Left edge of the red box on screen row 50, else -1.
    int boxLeft() {
        // Converted to RGBA8 so that byte 0 of a pixel is red and byte 1 green, whatever format
        // the snapshot comes in. The thresholds leave room for a red that is not drawn quite pure.
        auto shot = snapshot()->converted(gfx::Image::Format::RGBA8);
        const std::uint8_t* row = shot->row(50);
        for (int x = 0; x < shot->pixelWidth(); ++x)
            if (row[x * 4] > 200 && row[x * 4 + 1] < 60)
                return x;
        return -1;
    }

    // Results in the order the view reported them, so one comparison checks order, count and
    // outcome together.
    std::vector<std::string> completions;
    // The callback holds a plain this, so it must not run after the fixture is gone. Called with
    // true, record("once") appends "once:true".
    AnimationView::Completion record(std::string name) {
        return [this, name](bool finished) { completions.push_back(name + (finished ? ":true" : ":false")); };
    }

    std::shared_ptr<ui::View> root;
    // Held here as well as by its superview, so a test can take the view out of the tree and put
    // the same one back.
    std::shared_ptr<AnimationView> view;
};

TEST_F(AnimationViewTest, ShowsTheFrameForTheClock) {
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    EXPECT_EQ(boxLeft(), 20) << "a set animation shows its first frame";
    view->play();
    runTurns(1);
    EXPECT_EQ(boxLeft(), 20);
    // Half of the second is frame 15: 20 + 2 × 15 = 50.
    advance(0.5);
    EXPECT_NEAR(boxLeft(), 50, 1);
    // 0.97 s falls in frame 29, the last one: 20 + 2 × 29 = 78. The box does not get to 80,
    // because a frame 30 would already be the next round.
    advance(0.47);
    EXPECT_NEAR(boxLeft(), 78, 1);
    EXPECT_TRUE(view->isAnimationPlaying());
    // Looping: back at the start after the end.
    advance(0.13);
    // 1.10 s in all is 0.10 s into the second round: frame 3, 6 points from the start.
    EXPECT_NEAR(boxLeft(), 20 + 6, 1);
}

TEST_F(AnimationViewTest, FitsAndFillsItsBounds) {
    view->setFrame({0, 0, 200, 100});
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    runTurns(1);
    // Fit: the 100 × 100 canvas centred in 200 × 100.
    EXPECT_EQ(boxLeft(), 50 + 20);
    // The fill scale is the larger of 100 / 100 and 50 / 100, so the canvas stays at full size and
    // 25 rows hang over above and below the view.
    view->setFrame({0, 0, 100, 50});
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    runTurns(1);
    // Fill: the canvas drawn 100 × 100, centred on the 50-high view, so row 50 of the screen is below it
    // and row 25 of the view shows canvas row 50 at full scale.
    auto shot = snapshot()->converted(gfx::Image::Format::RGBA8);
    const std::uint8_t* row = shot->row(25);
    int left = -1;
    for (int x = 0; x < 100 && left < 0; ++x)
        if (row[x * 4] > 200 && row[x * 4 + 1] < 60)
            left = x;
    EXPECT_EQ(left, 20);
}

TEST_F(AnimationViewTest, PlayOnceCompletesOnceAtTheEnd) {
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    view->setLoopMode(LoopMode::PlayOnce);
    view->play(record("once"));
    // The last frame appears at about 0.967 s, but the completion waits for the full second: at
    // 0.99 s the play still runs.
    advance(0.99);
    EXPECT_TRUE(completions.empty());
    advance(0.01);
    EXPECT_EQ(completions, (std::vector<std::string>{"once:true"}));
    EXPECT_FALSE(view->isAnimationPlaying());
    EXPECT_NEAR(boxLeft(), 78, 1) << "it rests on the last frame";
    // Time enough for two more rounds, so a play that looped or reported again would show in the
    // count.
    advance(2);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AnimationViewTest, StoppingHidingOrReplacingEndsThePlayUnfinished) {
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    view->play(record("stopped"));
    advance(0.5);
    // Unlike a pause, a stop reports the play as unfinished and gives up its position.
    view->stop();
    EXPECT_EQ(boxLeft(), 20) << "stop goes back to the first frame";

    view->play(record("hidden"));
    advance(0.2);
    // Hiding ends the play for good rather than suspending it, so the test has to start a new one
    // after showing the view again.
    view->setHidden(true);
    EXPECT_FALSE(view->isAnimationPlaying());

    view->setHidden(false);
    view->play(record("replaced"));
    // A new play ends the running one with false before its own result can come. The range 0.5 to
    // 1 is half of the animation and takes half a second: at 0.49 s it still runs, at 0.51 s it is
    // done.
    view->play(0.5, 1, LoopMode::PlayOnce, record("range"));
    advance(0.49);
    EXPECT_EQ(completions.size(), 3u);
    advance(0.02);
    EXPECT_EQ(completions,
              (std::vector<std::string>{"stopped:false", "hidden:false", "replaced:false", "range:true"}));
    // Stopping without a play calls nothing.
    view->stop();
    EXPECT_EQ(completions.size(), 4u);
}

TEST_F(AnimationViewTest, PlaysARangeBackwards) {
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    // The direction comes from the order of the two progress values: from 1 down to 0 starts on
    // frame 29 (x 78), passes frame 15 (x 50) and ends on frame 0 (x 20).
    view->play(1, 0, LoopMode::PlayOnce, record("back"));
    runTurns(1);
    EXPECT_NEAR(boxLeft(), 78, 1);
    advance(0.5);
    EXPECT_NEAR(boxLeft(), 50, 1);
    advance(0.5);
    EXPECT_EQ(boxLeft(), 20);
    EXPECT_EQ(completions, (std::vector<std::string>{"back:true"}));
}

TEST_F(AnimationViewTest, PauseAndResumeKeepTheCompletionPending) {
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    view->setLoopMode(LoopMode::PlayOnce);
    view->play(record("once"));
    advance(0.5);
    view->pause();
    // Paused time does not count. The play resumes from 0.5 s, so 0.49 s more makes 0.99 s and the
    // completion is still due; the last 0.02 s brings it.
    advance(3);
    EXPECT_NEAR(boxLeft(), 50, 1);
    EXPECT_TRUE(completions.empty());
    view->resume();
    advance(0.49);
    EXPECT_TRUE(completions.empty());
    advance(0.02);
    EXPECT_EQ(completions, (std::vector<std::string>{"once:true"}));
}

TEST_F(AnimationViewTest, WaitsWhileTheAppIsInactiveWhenAskedToRestore) {
    auto& application = ui::Application::shared();
    // The application object is shared by the whole process, so the test sets the active state it
    // starts from; resigning below is then a real change.
    application.becomeActive();
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    view->setBackgroundBehavior(AnimationView::BackgroundBehavior::PauseAndRestore);
    view->setLoopMode(LoopMode::PlayOnce);
    view->play(record("restored"));
    advance(0.25);
    application.resignActive();
    advance(5);
    EXPECT_TRUE(completions.empty());
    // The five seconds spent inactive leave the progress at a quarter. After the return, 0.25 +
    // 0.74 = 0.99 s is still short of the end and 0.02 s more passes it.
    EXPECT_NEAR(view->currentProgress(), 0.25, 1e-6);
    application.becomeActive();
    advance(0.74);
    EXPECT_TRUE(completions.empty());
    advance(0.02);
    EXPECT_EQ(completions, (std::vector<std::string>{"restored:true"}));

    // The plain behaviour ends the play where it is.
    view->setBackgroundBehavior(AnimationView::BackgroundBehavior::Pause);
    view->play(0, 1, LoopMode::Loop, record("paused"));
    advance(0.5);
    application.resignActive();
    application.becomeActive();
    // Becoming active again does not restart this play: the box stays at 50, where a play still
    // running would be at 0.8 s, frame 24, x 68.
    advance(0.3);
    EXPECT_EQ(completions.back(), "paused:false");
    EXPECT_NEAR(boxLeft(), 50, 1);
}

TEST_F(AnimationViewTest, BrokenFilesGiveAnEmptyView) {
    TemporaryFolder folder;
    // The first 100 bytes of a valid animation: the file exists and can be read, but its JSON
    // breaks off.
    samples::write(folder / "broken.json", samples::movingBox().substr(0, 100));
    view->setAnimation(AnimationPlayer::fromFile(folder / "broken.json"));
    view->play(record("empty"));
    advance(0.5);
    EXPECT_EQ(view->animation(), nullptr);
    EXPECT_EQ(view->layer()->contents(), nullptr);
    EXPECT_EQ(boxLeft(), -1);
    // Nothing to play: the owner hears so at once instead of waiting for ever.
    EXPECT_EQ(completions, (std::vector<std::string>{"empty:false"}));
    EXPECT_FALSE(view->isAnimationPlaying());
}

TEST_F(AnimationViewTest, TwoViewsOfOneFileShareTheParsedAnimation) {
    TemporaryFolder folder;
    samples::write(folder / "box.json", samples::movingBox());
    auto second = ui::make<AnimationView>(gfx::Rect{100, 100, 100, 100});
    root->addSubview(second);
    view->setAnimation(AnimationPlayer::fromFile(folder / "box.json"));
    second->setAnimation(AnimationPlayer::fromFile(folder / "box.json"));
    ASSERT_NE(view->animation(), nullptr);
    // Compares pointers, not contents: loading the same path twice must give one object.
    EXPECT_EQ(view->animation(), second->animation());
}

TEST_F(AnimationViewTest, AnImageProviderReplacesTheImages) {
    TemporaryFolder folder;
    std::vector<std::uint8_t> blue;
    for (int i = 0; i < 16; ++i)
        blue.insert(blue.end(), {0, 0, 255, 255});
    auto png = *gfx::ImageEncoder::png(*gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 4, 4, blue));
    std::filesystem::create_directories(folder / "images");
    std::ofstream(folder / "images/dot.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    view->setAnimation(samples::appAnimation(samples::imageLayers({"dot.png"})));
    // Reads the screen at x 10, row 50, as red, green and blue.
    auto pixel = [&] {
        auto shot = snapshot()->converted(gfx::Image::Format::RGBA8);
        const std::uint8_t* p = shot->row(50) + 10 * 4;
        return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(), (std::array<std::uint8_t, 3>{255, 255, 255})) << "no image source: blank";
    // The animation is already set at this point; the next screenshot must show the picture
    // without setting it again.
    view->setImageProvider(std::make_shared<media::FolderImageProvider>(folder / "images"));
    auto shown = pixel();
    // The renderer draws full opacity as 253 of 255, so a trace of the white beneath shows.
    EXPECT_LE(shown[0], 3);
    EXPECT_LE(shown[1], 3);
    EXPECT_GE(shown[2], 252);
}

// An animation from outside the app is drawn in the worker: a frame is shown once it is there, and until
// then the one before stays on screen.
TEST_F(AnimationViewTest, FramesDrawnInTheWorkerShowOnceTheyAreThere) {
    view->setAnimation(AnimationPlayer::fromData(samples::movingBox()));
    ASSERT_NE(view->animation(), nullptr);
    ASSERT_TRUE(view->animation()->drawsInWorker());
    // No frame can be expected straight after setting the animation, so the run loop turns until
    // the worker's first frame has arrived.
    ASSERT_TRUE(runUntil([&] { return view->displayedFrame() == 0; }));
    EXPECT_EQ(boxLeft(), 20);
    view->play();
    advance(0.5);
    // A frame shown before stays while the one asked for is drawn: the box stands where that frame has
    // it (2 points a frame).
    EXPECT_GE(view->displayedFrame(), 0);
    // Frame 15 is the one due at 0.5 s. How far the worker has come is not fixed, so the test
    // accepts a frame from 0 to 15 and checks that the box matches the frame the view names.
    EXPECT_LE(view->displayedFrame(), 15);
    EXPECT_NEAR(boxLeft(), 20 + 2 * view->displayedFrame(), 1);
    ASSERT_TRUE(runUntil([&] { return view->displayedFrame() == 15; }));
    EXPECT_NEAR(boxLeft(), 50, 1);
    EXPECT_EQ(view->animation()->refusal(), "");
}

} // namespace

TEST_F(AnimationViewTest, OutOfItsWindowAPlayDrawsNothingAndShowsWhereTheClockIsOnReturn) {
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    view->play();
    runTurns(1);
    EXPECT_TRUE(view->isDrawingFrames());
    // Remembered so that the check below can tell a frame drawn off screen from the one already
    // there.
    const int shownBefore = view->displayedFrame();

    view->removeFromSuperview();
    EXPECT_FALSE(view->isDrawingFrames());
    EXPECT_TRUE(view->isAnimationPlaying()) << "the play goes on by the clock";
    // The clock moves half a second with no window to draw in. On return the view goes straight to
    // frame 15, x 50, instead of carrying on from the frame it left.
    advance(0.5);
    EXPECT_EQ(view->displayedFrame(), shownBefore) << "nothing is drawn off screen";

    root->addSubview(view);
    runTurns(1);
    EXPECT_TRUE(view->isDrawingFrames());
    EXPECT_NEAR(boxLeft(), 50, 1);
    // A play started outside a window draws nothing either.
    view->removeFromSuperview();
    view->play();
    EXPECT_FALSE(view->isDrawingFrames());
}

TEST_F(AnimationViewTest, DrawnAtCanvasSizeOneFrameIsStretchedOverTheViewAndShared) {
    view->setFrame({0, 0, 200, 200});
    view->setDrawsAtCanvasSize(true);
    view->setAnimation(samples::appAnimation(samples::movingBox()));
    runTurns(1);
    auto contents = view->layer()->contents();
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->pixelWidth(), 100) << "one pixel per canvas unit";
    EXPECT_EQ(contents->pixelHeight(), 100);
    // The canvas's box at x 20 is drawn at twice that on the 200-point view (row 50 of the canvas is row
    // 100 on screen).
    auto shot = snapshot()->converted(gfx::Image::Format::RGBA8);
    int left = -1;
    for (int x = 0; x < shot->pixelWidth() && left < 0; ++x) {
        const std::uint8_t* pixel = shot->row(100) + x * 4;
        if (pixel[0] > 200 && pixel[1] < 60)
            left = x;
    }
    EXPECT_NEAR(left, 40, 2);

    // A second view of the same animation at the same frame shows the very same pixels.
    auto second = ui::make<AnimationView>(gfx::Rect{0, 0, 50, 50});
    // This view is 50 points wide, the first 200. Drawn at canvas size, the pixels do not depend
    // on the view, so both can hold one image; the check compares pointers.
    second->setDrawsAtCanvasSize(true);
    second->setAnimation(view->animation());
    root->addSubview(second);
    runTurns(1);
    EXPECT_EQ(second->layer()->contents(), contents);
}
