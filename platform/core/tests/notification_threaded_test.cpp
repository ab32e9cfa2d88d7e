/*
 * Checks the center's behaviour across threads. Callbacks run on the thread that posts, and
 * observers may be added and dropped while other threads are posting. The second test mixes
 * threads that register, post and reset with threads that only post, then counts the calls to an
 * observer that stays throughout.
 */
#include <core/NotificationCenter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using core::Notification;
using core::NotificationCenter;

namespace {

TEST(NotificationCenterThreadedTest, DeliveryHappensOnPostingThread) {
    NotificationCenter center;
    std::thread::id deliveredOn;
    auto token =
        center.addObserver("n", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread worker([&] {
        poster = std::this_thread::get_id();
        center.post("n");
    });
    // The join orders the worker's writes before the comparison, so the two plain ids need no
    // lock.
    worker.join();
    EXPECT_EQ(deliveredOn, poster);
}

TEST(NotificationCenterThreadedTest, ConcurrentObserversAndPostsAreSafe) {
    NotificationCenter center;
    std::atomic<int> persistentCalls{0};
    auto persistent = center.addObserver("tick", [&](const Notification&) { ++persistentCalls; });
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            // Observers come and go while others post. A dropped observer may still be finishing a call on
            // a posting thread, so it owns what it touches.
            while (!stop.load()) {
                auto calls = std::make_shared<std::atomic<int>>(0);
                auto token = center.addObserver("tick", [calls](const Notification&) { ++*calls; });
                center.post("tick");
                token.reset();
            }
        });
    constexpr int kPosts = 2000;
    std::vector<std::thread> posters;
    for (int i = 0; i < 2; ++i)
        posters.emplace_back([&] {
            for (int p = 0; p < kPosts; ++p)
                center.post("tick", {{"index", p}});
        });
    for (auto& poster : posters)
        poster.join();
    // Stopped only after the posters are joined, so that observers keep coming and going during
    // the counted posts.
    stop = true;
    for (auto& thread : threads)
        thread.join();
    // The two posters alone give 2 * 2000 = 4000 calls. The other threads post "tick" too, an
    // unknown number of times, so this can only be a lower bound.
    EXPECT_GE(persistentCalls.load(), 2 * kPosts);
}

} // namespace
