/*
 * Makes the same five resize calls for each of four source images, first one after another and
 * then on four threads at once, and compares the outputs image by image. The lambda `work` makes
 * the calls and appends the outputs to a list its caller owns. The threads read `sources` together
 * but write only to their own list, and the comparison waits until all are joined.
 */
#include <tesselo/resize.h>

#include "support/test_image.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using tesselo_test::TestImage;

// The resizing routines share no state: calls on distinct buffers from several threads at once give what
// the same calls give one after another.
TEST(ResizeThreaded, ConcurrentCallsMatchSequentialOnes) {
    constexpr int kThreads = 4;
    std::vector<TestImage> sources;
    for (int t = 0; t < kThreads; ++t) {
        sources.push_back(TestImage::random(97 + t, 61 + 2 * t, 4, 500 + t));
    }
    auto work = [&](int t, std::vector<TestImage>& outs) {
        const TestImage& src = sources[t];
        outs.emplace_back(150, 90, 3);
        TESSELO::resize_bilinear_c4_to_c3(src.data(), outs.back().data(), src.width(), src.height(),
                                          src.stride(), 150, 90, outs.back().stride(), t % 2);
        outs.emplace_back(40, 33, 4);
        TESSELO::resize_bilinear_c4(src.data(), outs.back().data(), src.width(), src.height(), src.stride(),
                                    40, 33, outs.back().stride(), 1);
        // The four-channel rows are read as one channel of four times the width, so the stride
        // stays as it is; t = 0 gives 388 x 61.
        outs.emplace_back(src.width() * 4, src.height(), 1);
        TESSELO::resize_bilinear_c1(src.data(), outs.back().data(), src.width() * 4, src.height(),
                                    src.stride(), src.width() * 4, src.height(), outs.back().stride());
        outs.emplace_back(77, 201, 1);
        TESSELO::resize_nn_c1(src.data(), outs.back().data(), src.width() * 4, src.height(), src.stride(), 77,
                              201, outs.back().stride());
        outs.emplace_back(55, 45, 3);
        TESSELO::resize_bicubic_c3(src.data(), outs.back().data(), src.width(), src.height(), src.stride(),
                                   55, 45, outs.back().stride());
    };

    std::vector<std::vector<TestImage>> sequential(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        work(t, sequential[t]);
    }
    // Sized before the threads start, so no inner list moves while a thread fills it.
    std::vector<std::vector<TestImage>> concurrent(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop changes it while the thread runs.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Without this the lists would grow to fifteen images and fail the size check.
                concurrent[t].clear();
                work(t, concurrent[t]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(concurrent[t].size(), sequential[t].size());
        for (size_t i = 0; i < sequential[t].size(); ++i) {
            EXPECT_TRUE(concurrent[t][i] == sequential[t][i]) << "thread " << t << " call " << i;
        }
    }
}

} // namespace
