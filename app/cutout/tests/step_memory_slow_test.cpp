#include <cutout/BrushImage.h>
#include <cutout/EraserModel.h>
#include <cutout/EraserUtil.h>
#include <cutout/StepHistory.h>

#include <core/RunLoop.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace cutout {

namespace {

namespace fs = std::filesystem;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The alpha bytes of 4-byte pixels (alpha last in both layouts used here), hashed.
std::uint64_t alphaHash(std::span<const std::uint8_t> pixels) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        hash = (hash ^ pixels[i]) * 1099511628211ull;
    return hash;
}

TEST(StepMemoryTest, AThousandStepsThatCannotBeWrittenStayUndoableInLittleMemory) {
    // Something that is not a folder where the step folder belongs: every write fails (a
    // permission change would not stop a privileged test run).
    s_home.write("Documents/Cutout/Step", "not a folder");
    StepHistory history;
    auto drained = [&history] {
        return core::RunLoop::main().runUntil([&history] { return history.pendingWrites() == 0; }, 30);
    };
    auto util = EraserUtil::create(gfx::Color::black(), 512, 384);
    ASSERT_TRUE(util);
    EraserModel model;
    model.strokeImage = brushImage(90, 60);
    model.strokeSize = 30;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer pass checks the same paths on fewer strokes; the plain pass checks the memory.
    constexpr int kStrokes = 200;
#else
    constexpr int kStrokes = 1000;
#endif
    constexpr std::size_t kLimit = std::size_t(64) << 20;
    std::vector<std::uint64_t> masks;
    std::size_t peak = 0;
    for (int i = 0; i < kStrokes; ++i) {
        const double x = 20 + (i * 37) % 470, y = 20 + (i * 53) % 340;
        model.isRepair = i % 5 == 4;
        model.lastPoint = gfx::Point{x, y};
        model.currentPoint = gfx::Point{x + 18, y + 9};
        history.saveStep(util->draw(model));
        masks.push_back(alphaHash(util->bitmapData()));
        // Strokes come at a finger's pace, which the writes keep up with.
        if (i % 10 == 9) {
            ASSERT_TRUE(drained());
            peak = std::max(peak, history.heldBytes());
        }
    }
    ASSERT_TRUE(drained());
    EXPECT_LT(peak, kLimit);
    EXPECT_GT(history.heldBytes(), 0u);
    EXPECT_TRUE(fs::is_regular_file(s_home / "Documents/Cutout/Step"));

    for (int step = kStrokes - 2; step >= 0; --step) {
        auto move = history.undoAction();
        ASSERT_TRUE(move.moved && move.image) << step;
        auto straight = move.image->converted(gfx::Image::Format::RGBA8);
        ASSERT_EQ(alphaHash(straight->pixels()), masks[step]) << step;
    }
}

} // namespace

} // namespace cutout
