// Freed memory the allocator kept goes back to the system: pages freed between blocks still in use stay
// resident until released, and a release asked for after a screen closes runs once, off the main thread.
#include <gfx/FreedMemory.h>

#include <testkit/ManualClockTest.h>
#include <testkit/PeakMemory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace gfx {
namespace {

constexpr std::size_t kBlock = 96 << 10; // below the allocator's own threshold for mapping a block apart
constexpr std::size_t kBlocks = 1200;    // about 112 MiB
constexpr std::uint64_t kMiB = 1 << 20;

class FreedMemoryTest : public testkit::ManualClockTest {};

TEST_F(FreedMemoryTest, PagesFreedBetweenLiveBlocksLeaveTheResidentSizeOnRelease) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers replace the allocator";
#endif
    // Large blocks each followed by a small one that stays, as a screen's photo buffers sit between
    // longer-lived allocations: freeing the large ones leaves holes the allocator cannot trim by itself.
    std::vector<std::unique_ptr<std::uint8_t[]>> large, pins;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        large.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kBlock));
        std::memset(large.back().get(), int(i), kBlock);
        pins.push_back(std::make_unique<std::uint8_t[]>(64));
    }
    const std::uint64_t filled = testkit::PeakMemory::resident();
    large.clear();
    const std::uint64_t freed = testkit::PeakMemory::resident();
    ASSERT_GT(freed + 32 * kMiB, filled) << "the allocator gave the holes back by itself";

    const auto before = FreedMemory::releases();
    FreedMemory::releaseNow();
    EXPECT_EQ(FreedMemory::releases(), before + 1);
    const std::uint64_t released = testkit::PeakMemory::resident();
    EXPECT_GT(freed, released + 80 * kMiB)
        << "resident " << freed / kMiB << " MiB before, " << released / kMiB << " MiB after";
}

TEST_F(FreedMemoryTest, ReleasesAskedForInOneTurnRunOnceAfterIt) {
    const auto before = FreedMemory::releases();
    FreedMemory::releaseSoon();
    FreedMemory::releaseSoon();
    // Nothing before the turn ends: a screen torn down in it still holds its buffers.
    EXPECT_EQ(FreedMemory::releases(), before);
    ASSERT_TRUE(runUntil([&] { return FreedMemory::releases() > before; }));
    turn(3);
    EXPECT_EQ(FreedMemory::releases(), before + 1);

    // Once it has run, the next request is a new release.
    FreedMemory::releaseSoon();
    ASSERT_TRUE(runUntil([&] { return FreedMemory::releases() > before + 1; }));
    EXPECT_EQ(FreedMemory::releases(), before + 2);
}

} // namespace
} // namespace gfx
