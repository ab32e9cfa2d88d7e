#include <gfx/RowThreads.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace gfx;

namespace {

// Every index of [0, count) covered by exactly one non-empty range.
bool coversOnce(int count, int minimumPerThread) {
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
    std::atomic<bool> emptyRange{false};
    forEachRowRange(
        count,
        [&](int begin, int end) {
            if (begin >= end)
                emptyRange = true;
            for (int i = begin; i < end; ++i)
                ++hits[std::size_t(i)];
        },
        minimumPerThread);
    for (const auto& hit : hits)
        if (hit != 1)
            return false;
    return !emptyRange;
}

// Used at exit, after the row threads are gone (it is built before them, so it is destroyed after
// them): work must still be done, on the exiting thread.
struct UsedAtExit {
    ~UsedAtExit() {
        if (!coversOnce(1000, 1)) {
            std::fputs("forEachRowRange after shutdown missed rows\n", stderr);
            std::abort();
        }
    }
} usedAtExit;

// The kernel's id of each thread that runs a range. Each range waits (up to the shared patience) until a
// second thread has shown up, so that the caller cannot take every range before a pool thread wakes.
std::set<pid_t> threadsOfOneCall(int count) {
    std::mutex mutex;
    std::set<pid_t> ids;
    forEachRowRange(
        count,
        [&](int, int) {
            {
                std::lock_guard lock(mutex);
                ids.insert(gettid());
            }
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(testkit::kPatienceSeconds);
            while (std::chrono::steady_clock::now() < deadline) {
                {
                    std::lock_guard lock(mutex);
                    if (ids.size() > 1)
                        return;
                }
                std::this_thread::yield();
            }
        },
        1);
    return ids;
}

} // namespace

TEST(RowThreads, EveryRowIsCoveredOnceWhateverTheCountAndMinimum) {
    for (int count : {1, 2, 7, 15, 16, 17, 100, 1000, 4097})
        for (int minimum : {1, 16, 64, 100000}) {
            SCOPED_TRACE(testing::Message() << count << " rows, at least " << minimum << " per thread");
            EXPECT_TRUE(coversOnce(count, minimum));
        }
    int calls = 0;
    forEachRowRange(0, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(RowThreads, ThreadsAreStartedOnceAndKept) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: everything runs on the calling thread";
    std::set<pid_t> all;
    for (int call = 0; call < 20; ++call) {
        const auto ids = threadsOfOneCall(64);
        EXPECT_GT(ids.size(), 1u);
        all.insert(ids.begin(), ids.end());
    }
    // Threads started per call would each get a new id: 20 calls would show far more than the
    // calling thread and the seven pool threads.
    EXPECT_LE(all.size(), 8u);
}

TEST(RowThreads, CallsFromRangesAndFromSeveralThreadsAtOnceFinish) {
    auto nestedSum = [] {
        std::atomic<long> sum{0};
        forEachRowRange(
            40,
            [&](int begin, int end) {
                for (int row = begin; row < end; ++row)
                    forEachRowRange(
                        300, [&](int b, int e) { sum += long(e - b) * (row + 1); }, 1);
            },
            1);
        return sum.load();
    };
    const long expected = 300L * (40 * 41 / 2);
    std::vector<long> sums(4);
    std::vector<std::thread> callers;
    for (auto& sum : sums)
        callers.emplace_back([&sum, &nestedSum] { sum = nestedSum(); });
    for (auto& caller : callers)
        caller.join();
    for (long sum : sums)
        EXPECT_EQ(sum, expected);
    EXPECT_EQ(nestedSum(), expected);
}

TEST(RowThreads, AnExceptionOnTheCallerArrivesOnceNoRangeIsRunning) {
    const auto caller = std::this_thread::get_id();
    std::atomic<int> running{0};
    std::atomic<bool> callerFailed{false};
    bool thrown = false;
    try {
        forEachRowRange(
            64,
            [&](int, int) {
                if (std::this_thread::get_id() == caller) {
                    callerFailed = true;
                    throw std::runtime_error("range failed");
                }
                // Pool threads hold their ranges until the caller has failed (up to the shared patience), so
                // they are still inside when it throws, and one range is always left to it.
                ++running;
                const auto deadline = std::chrono::steady_clock::now() +
                                      std::chrono::duration<double>(testkit::kPatienceSeconds);
                while (!callerFailed && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                volatile unsigned spin = 0;
                for (int i = 0; i < 100000; ++i)
                    spin = spin + 1;
                --running;
            },
            1);
    } catch (const std::runtime_error&) {
        thrown = true;
        EXPECT_EQ(running.load(), 0);
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(coversOnce(1000, 1));
}
