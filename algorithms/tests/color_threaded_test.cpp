#include <tesselo/color.h>

#include "support/test_image.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

namespace {

using tesselo_test::TestImage;

// The HSV division tables are built by the first call in the process. Here that first call is made by
// eight threads released together: each must see complete tables (ThreadSanitizer watches the build), and
// every result must equal the one a later single call gives.
TEST(ColourThreaded, ConcurrentFirstHsvCallsSeeCompleteTables) {
    constexpr int kThreads = 8;
    std::vector<TestImage> sources, results;
    for (int t = 0; t < kThreads; ++t) {
        sources.push_back(TestImage::random(64 + t, 32, 3, 900 + t));
        results.emplace_back(64 + t, 32, 3);
    }
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TESSELO::ImageData in = sources[t].view(), out = results[t].view();
            start.arrive_and_wait();
            TESSELO::rgba2hsv(in, out);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        TestImage again(64 + t, 32, 3);
        TESSELO::ImageData in = sources[t].view(), out = again.view();
        TESSELO::rgba2hsv(in, out);
        EXPECT_EQ(results[t], again) << "thread " << t;
    }
}

} // namespace
