/*
 * Checks that the video view draws its poster stretched over its bounds and nowhere else, and that
 * it records play and pause calls. The drawing test compares pixels of a snapshot; the other needs
 * no window.
 */
#include <media/LoopingVideoView.h>

#include <gfx/Image.h>
#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

namespace {

using Call = media::LoopingVideoView::Call;

// At scale 1.0 a point is a pixel, so view coordinates serve as snapshot coordinates.
class LoopingVideoViewTest : public testkit::ScreenTest {
protected:
    LoopingVideoViewTest() : ScreenTest({100, 100}, 1.0) {}
};

TEST_F(LoopingVideoViewTest, DrawsItsPosterScaledToItsBounds) {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    root->setBackgroundColor(gfx::Color::rgb(1, 1, 1));
    auto video = ui::make<media::LoopingVideoView>(gfx::Rect{10, 10, 80, 40});
    root->addSubview(video);
    window().setRootView(root);
    // A 2 × 2 poster: red on the left, blue on the right.
    std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    // Each poster pixel becomes 40 × 20, so the centres fall at x = 10 + 20 = 30 and 10 + 60 = 70,
    // and at y = 20 and 40.
    video->setPoster(gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 2, pixels));
    auto shot = snapshot();
    // The centres of the poster's pixels, stretched to 80 × 40 at (10, 10); the rest stays white.
    EXPECT_TRUE(testkit::pixelNear(*shot, 30, 20, testkit::red, 4));
    EXPECT_TRUE(testkit::pixelNear(*shot, 30, 40, testkit::red, 4));
    EXPECT_TRUE(testkit::pixelNear(*shot, 70, 20, testkit::blue, 4));
    EXPECT_TRUE(testkit::pixelNear(*shot, 70, 40, testkit::blue, 4));
    EXPECT_TRUE(testkit::pixelNear(*shot, 5, 5, testkit::white, 0));
    EXPECT_TRUE(testkit::pixelNear(*shot, 50, 55, testkit::white, 0)) << "below the view";
}

TEST(LoopingVideoView, LogsPlayAndPauseInCallOrder) {
    auto video = ui::make<media::LoopingVideoView>();
    EXPECT_FALSE(video->isPlaying());
    video->play();
    EXPECT_TRUE(video->isPlaying());
    video->pause();
    video->pause();
    video->play();
    // The second pause is logged too, though the view was already paused.
    EXPECT_EQ(video->callLog(), (std::vector<Call>{Call::Play, Call::Pause, Call::Pause, Call::Play}));
    EXPECT_TRUE(video->isPlaying());
}

} // namespace
