#include <media/LoopingVideoView.h>

#include <gfx/Image.h>
#include <host/HeadlessHost.h>

#include <gtest/gtest.h>

namespace {

using Call = media::LoopingVideoView::Call;

TEST(LoopingVideoView, DrawsItsPosterScaledToItsBounds) {
    host::HeadlessHost host({100, 100}, 1.0);
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    root->setBackgroundColor(gfx::Color::rgb(1, 1, 1));
    auto video = ui::make<media::LoopingVideoView>(gfx::Rect{10, 10, 80, 40});
    root->addSubview(video);
    host.window().setRootView(root);
    // A 2 × 2 poster: red on the left, blue on the right.
    std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    video->setPoster(gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 2, pixels));
    auto shot = host.snapshot()->converted(gfx::Image::Format::RGBA8);
    // Within a few steps: scaling the image filters it.
    auto at = [&](int x, int y) {
        const std::uint8_t* p = shot->row(y) + x * 4;
        std::array<int, 3> rgb{p[0], p[1], p[2]};
        for (int& channel : rgb)
            channel = channel < 8 ? 0 : channel > 247 ? 255 : channel;
        return rgb;
    };
    // The centres of the poster's pixels, stretched to 80 × 40 at (10, 10).
    EXPECT_EQ(at(30, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(30, 40), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(70, 20), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(70, 40), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(5, 5), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(at(50, 55), (std::array<int, 3>{255, 255, 255})) << "below the view";
}

TEST(LoopingVideoView, LogsPlayAndPauseInCallOrder) {
    auto video = ui::make<media::LoopingVideoView>();
    EXPECT_FALSE(video->isPlaying());
    video->play();
    EXPECT_TRUE(video->isPlaying());
    video->pause();
    video->pause();
    video->play();
    EXPECT_EQ(video->callLog(), (std::vector<Call>{Call::Play, Call::Pause, Call::Pause, Call::Play}));
    EXPECT_TRUE(video->isPlaying());
}

} // namespace
