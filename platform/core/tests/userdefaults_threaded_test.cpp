/*
 * Six threads write to one UserDefaults object at once, each to a key of its own and all to a
 * shared one. The values in memory are checked after the threads are joined, then compared with
 * what a new object loads from the file.
 */
#include <testkit/TemporaryFolder.h>

#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using core::UserDefaults;

namespace {

TEST(UserDefaultsThreadedTest, ConcurrentWritersLastWriteWinsAndFileMatchesMemory) {
    testkit::TemporaryFolder folder;
    auto file = folder / "UserDefaults.json";
    constexpr int kThreads = 6;
    constexpr int kWrites = 200;
    // Declared outside the block so the last shared value survives the object that held it.
    std::vector<std::int64_t> lastShared;
    {
        UserDefaults defaults(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < kWrites; ++i) {
                    defaults.setInteger("own-" + std::to_string(t), i);
                    // The value names its writer: i stays below 1000, so 5199 is thread 5 at i =
                    // 199, and the remainder by 1000 gives i back.
                    defaults.setInteger("shared", t * 1000 + i);
                    (void)defaults.integerForKey("shared");
                }
            });
        for (auto& thread : threads)
            thread.join();

        // No other thread touches these keys, so the last write, 199, must stand.
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(defaults.integerForKey("own-" + std::to_string(t)), kWrites - 1);
        auto shared = defaults.integerForKey("shared");
        ASSERT_TRUE(shared);
        // Whichever thread set it last, that was its own last write.
        EXPECT_EQ(*shared % 1000, kWrites - 1);
        lastShared.push_back(*shared);
        // No synchronize(): destruction waits for the writer, whose last save must hold the newest state.
    }
    UserDefaults reloaded(file);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(reloaded.integerForKey("own-" + std::to_string(t)), kWrites - 1);
    EXPECT_EQ(reloaded.integerForKey("shared"), lastShared.front());
}

} // namespace
