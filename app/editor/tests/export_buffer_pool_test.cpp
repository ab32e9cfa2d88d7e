#include <editor/ExportBufferPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace editor {
namespace {

constexpr std::size_t kSize = 1440 * 1920 * 4;
constexpr std::size_t kOtherSize = 1920 * 1920 * 4;

bool allZero(const std::vector<std::uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

// Runs a job at once, on the caller's thread.
void inlineRun(std::function<void()> job) {
    job();
}

// Holds the jobs until the test runs them.
struct HeldJobs {
    std::vector<std::function<void()>> jobs;
    ExportBufferPool::Executor executor() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runAll() {
        for (auto& job : std::exchange(jobs, {}))
            job();
    }
};

TEST(ExportBufferPool, BytesForFloorsTheSizeAndRefusesSizesWithoutPixels) {
    struct Case {
        double width;
        double height;
        std::size_t bytes;
    } cases[] = {
        {1440, 1920, 1440 * 1920 * 4},
        {1440.9, 1920.5, 1440 * 1920 * 4},
        {1, 1, 4},
        {0.5, 1920, 0},
        {1440, 0, 0},
        {-3, 5, 0},
        {1e12, 2, 0},
        {std::nan(""), 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportBufferPool::bytesFor(c.width, c.height), c.bytes) << c.width << " x " << c.height;
}

TEST(ExportBufferPool, TheReadyBufferIsHandedOverOnceZeroFilled) {
    auto pool = std::make_shared<ExportBufferPool>();
    pool->prepare(kSize, inlineRun);
    ASSERT_EQ(pool->readyBytes(), kSize);

    auto first = pool->take(kSize);
    EXPECT_EQ(first.size(), kSize);
    EXPECT_TRUE(allZero(first));
    EXPECT_EQ(pool->reused(), 1u);
    EXPECT_EQ(pool->readyBytes(), 0u);

    // Nothing ready: a new zero-filled buffer, not the one handed over.
    std::fill(first.begin(), first.end(), 0xAB);
    auto second = pool->take(kSize);
    EXPECT_EQ(second.size(), kSize);
    EXPECT_TRUE(allZero(second));
    EXPECT_EQ(pool->reused(), 1u);

    // Made ready again for the next picture.
    pool->prepare(kSize, inlineRun);
    EXPECT_EQ(pool->readyBytes(), kSize);
    EXPECT_EQ(pool->take(kSize).size(), kSize);
    EXPECT_EQ(pool->reused(), 2u);
}

TEST(ExportBufferPool, ASizeChangeFreesTheReadyBufferAndTheLaterRequestWins) {
    auto pool = std::make_shared<ExportBufferPool>();
    pool->prepare(kSize, inlineRun);
    ASSERT_EQ(pool->readyBytes(), kSize);
    // Asked again for the same size: nothing new is made.
    HeldJobs held;
    pool->prepare(kSize, held.executor());
    EXPECT_TRUE(held.jobs.empty());

    // Another export size: the ready buffer does not fit and goes.
    const auto other = pool->take(kOtherSize);
    EXPECT_EQ(other.size(), kOtherSize);
    EXPECT_TRUE(allZero(other));
    EXPECT_EQ(pool->reused(), 0u);
    EXPECT_EQ(pool->readyBytes(), 0u);

    // Two requests under way: the buffer of the later one is the one kept.
    pool->prepare(kSize, held.executor());
    pool->prepare(kOtherSize, held.executor());
    ASSERT_EQ(held.jobs.size(), 2u);
    held.runAll();
    EXPECT_EQ(pool->readyBytes(), kOtherSize);
    EXPECT_EQ(pool->take(kOtherSize).size(), kOtherSize);
    EXPECT_EQ(pool->reused(), 1u);
}

TEST(ExportBufferPool, ABufferStillBeingMadeWhenTheSizeIsTakenArrivesForTheNextPicture) {
    auto pool = std::make_shared<ExportBufferPool>();
    HeldJobs held;
    pool->prepare(kSize, held.executor());
    // The save came before the buffer: a new one now, the one under way for the next save.
    EXPECT_EQ(pool->take(kSize).size(), kSize);
    EXPECT_EQ(pool->reused(), 0u);
    held.runAll();
    EXPECT_EQ(pool->readyBytes(), kSize);

    // Under way for a size that was then taken at another: it no longer fits and is dropped.
    pool->take(kSize);
    pool->prepare(kSize, held.executor());
    pool->take(kOtherSize);
    held.runAll();
    EXPECT_EQ(pool->readyBytes(), 0u);
}

TEST(ExportBufferPool, AJobStillWaitingKeepsNoPoolAliveAndItsBufferIsFreed) {
    auto pool = std::make_shared<ExportBufferPool>();
    pool->prepare(kSize, inlineRun);
    HeldJobs held;
    pool->prepare(kOtherSize, held.executor());
    std::weak_ptr<ExportBufferPool> watched = pool;
    // The editor closes: its pool, with the ready buffer, goes at once though a job is still waiting.
    pool.reset();
    EXPECT_TRUE(watched.expired());
    held.runAll();
    EXPECT_TRUE(watched.expired());
}

} // namespace
} // namespace editor
