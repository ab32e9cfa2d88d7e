#include "AnimationSamples.h"

#include <media/AnimationCache.h>
#include <media/AnimationPlayer.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using testkit::TemporaryFolder;

TEST(AnimationCache, ThreadsAskingForOneFileShareOneParse) {
    TemporaryFolder root;
    samples::write(root / "box.json", samples::movingBox());
    std::atomic<int> loads{0};
    std::vector<std::shared_ptr<media::AnimationPlayer>> found(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] {
            found[i] = media::AnimationCache::shared().animation("box-key", [&] {
                ++loads;
                return media::AnimationPlayer::fromData(samples::movingBox());
            });
            // Rendering one shared animation from several threads at once.
            EXPECT_NE(found[i]->render(int(i) * 7, 64, 64), nullptr);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(loads.load(), 1);
    ASSERT_NE(found[0], nullptr);
    for (const auto& animation : found)
        EXPECT_EQ(animation, found[0]);
}

TEST(AnimationCache, KeepsTheMostRecentlyUsedUpToItsCapacity) {
    auto& cache = media::AnimationCache::shared();
    cache.clear();
    cache.setCapacity(2);
    int loads = 0;
    auto load = [&] {
        ++loads;
        return media::AnimationPlayer::fromData(samples::movingBox());
    };
    auto a = cache.animation("a", load);
    cache.animation("b", load);
    EXPECT_EQ(cache.animation("a", load), a);
    cache.animation("c", load); // drops "b", the least recently used
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(cache.animation("a", load), a);
    cache.animation("b", load);
    EXPECT_EQ(loads, 4);
    cache.setCapacity(64);
    cache.clear();
}

} // namespace
