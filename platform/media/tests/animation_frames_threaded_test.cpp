// The frames of an animation drawn in the worker: views ask for them on the main thread without waiting and
// the player draws them ahead on another thread, while render() may be called from any thread, and the player
// may go while a frame is being drawn ahead.
#include "AnimationSamples.h"

#include <media/AnimationPlayer.h>

#include <gfx/Image.h>

#include <testkit/ManualClockTest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

using media::AnimationPlayer;

// Left edge of the red box in row `y`, else -1 (the sample box's left edge moves 2 pixels a frame at 100 ×
// 100 from x = 20).
int boxLeft(const gfx::Image& image, int y) {
    auto bgra = image.converted(gfx::Image::Format::BGRA8Premultiplied);
    const std::uint8_t* row = bgra->row(y);
    for (int x = 0; x < bgra->pixelWidth(); ++x)
        if (row[x * 4 + 2] > 128 && row[x * 4 + 1] < 64)
            return x;
    return -1;
}

// Processes this one started that are still there, running or not yet reaped.
int childProcesses() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        count += parent == long(::getpid()) ? 1 : 0;
    }
    return count;
}

class AnimationFrames : public testkit::ManualClockTest {};

TEST_F(AnimationFrames, AFrameAskedForIsDrawnAheadAndItsObserversHearWhenItIsThere) {
    auto player = AnimationPlayer::fromData(samples::movingBox());
    ASSERT_NE(player, nullptr);
    int heard = 0;
    player->addFrameObserver([&] { ++heard; });
    for (int frame : {0, 1, 2, 15, 29}) {
        SCOPED_TRACE(frame);
        std::shared_ptr<gfx::Image> image;
        ASSERT_TRUE(runUntil([&] { return (image = player->drawnFrame(frame, 100, 100)) != nullptr; }));
        EXPECT_NEAR(boxLeft(*image, 50), 20 + 2 * frame, 1);
    }
    // Frame 0 at least was asked for before it was drawn.
    EXPECT_GE(heard, 1);
    EXPECT_EQ(player->refusal(), "");
}

TEST_F(AnimationFrames, RenderOnOtherThreadsMeetsTheDrawingAhead) {
    auto player = AnimationPlayer::fromData(samples::movingBox());
    ASSERT_NE(player, nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int frame = 0; frame < 30; ++frame) {
                auto image = player->render(frame, 50 + t * 50, 50 + t * 50);
                const int expected = (20 + 2 * frame) * (50 + t * 50) / 100;
                if (!image || std::abs(boxLeft(*image, (50 + t * 50) / 2) - expected) > 1)
                    ++wrong;
            }
        });
    for (int frame = 0; frame < 30; ++frame) {
        std::shared_ptr<gfx::Image> image;
        ASSERT_TRUE(runUntil([&] { return (image = player->drawnFrame(frame, 100, 100)) != nullptr; }));
        EXPECT_NEAR(boxLeft(*image, 50), 20 + 2 * frame, 1);
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(AnimationFrames, APlayerLetGoWhileAFrameIsDrawnAheadLeavesNoWorkerBehind) {
    // The workers of the tests before are gone once what they drew ahead is.
    ASSERT_TRUE(runUntil([] { return childProcesses() == 0; }));
    for (int round = 0; round < 5; ++round) {
        auto player = AnimationPlayer::fromData(samples::movingBox());
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->drawnFrame(round, 100, 100), nullptr) << "nothing is drawn before it is asked for";
        // Gone at once: the frame being drawn ahead finishes on its thread, and its worker goes after it.
    }
    EXPECT_TRUE(runUntil([] { return childProcesses() == 0; }));
}

} // namespace
