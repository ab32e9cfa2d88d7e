#include <tesselo/lab.h>

#include "support/test_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using tesselo_test::TestImage;

struct Shape {
    int width;
    int height;
};

// Heights below, equal to and above the thread counts, so some bands are empty or shorter than the rest.
const Shape kShapes[] = {{5, 1}, {9, 2}, {17, 10}, {31, 37}, {64, 64}};

// Every thread count from 1 to 8 (and the library's own choice, asked for with 0 or a negative count) gives
// the single-thread result byte for byte, and the inverse leaves masked-out pixels as they were.
TEST(LabThreaded, ResultsDoNotDependOnTheThreadCount) {
    // The inverse drivers copy these instead of building their tables on every call.
    struct {
        std::vector<int32_t> y = std::vector<int32_t>(256);
        std::vector<int32_t> x = std::vector<int32_t>(65536);
        std::vector<int32_t> z = std::vector<int32_t>(65536);
        std::vector<uint16_t> inverse_gamma = std::vector<uint16_t>(4096);
    } inverse;
    TESSELO::init_lab_to_rgb_fast(inverse.y.data(), inverse.x.data(), inverse.z.data(),
                                  inverse.inverse_gamma.data());
    for (const Shape shape : kShapes) {
        const int w = shape.width, h = shape.height;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestImage rgb = TestImage::random(w, h, 3, 10 + h);
        TestImage rgba = TestImage::random(w, h, 4, 20 + h, 3);
        TestImage lab = TestImage::random(w, h, 3, 30 + h);
        TestImage mask = TestImage::random_mask(w, h, 40 + h, 50);
        const TestImage canvas = TestImage::random(w, h, 3, 50 + h);
        const TestImage canvas4 = TestImage::random(w, h, 4, 60 + h, 2);

        const auto run = [&](int threads) {
            std::vector<TestImage> out{TestImage(w, h, 3), TestImage(w, h, 3), canvas, canvas4};
            TESSELO::rgb_to_lab_fast(rgb.data(), out[0].data(), w, h, nullptr, nullptr, threads);
            TESSELO::rgb_to_lab_c4_c3(rgba.data(), out[1].data(), w, h, rgba.stride(), 1, nullptr, nullptr,
                                      threads);
            TESSELO::lab_to_rgb_fast(lab.data(), out[2].data(), w, h, mask.data(), inverse.y.data(),
                                     inverse.x.data(), inverse.z.data(), inverse.inverse_gamma.data(),
                                     threads);
            TESSELO::lab_to_rgb_c3_c4(lab.data(), out[3].data(), w, h, out[3].stride(), 0, inverse.y.data(),
                                      inverse.x.data(), inverse.z.data(), inverse.inverse_gamma.data(),
                                      threads);
            return out;
        };
        const std::vector<TestImage> single = run(1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (mask.at(x, y) == 0) {
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(single[2].at(x, y, c), canvas.at(x, y, c));
                    }
                }
                ASSERT_EQ(single[3].at(x, y, 3), canvas4.at(x, y, 3));
            }
        }
        EXPECT_TRUE(single[3].padding_intact());
        for (const int threads : {2, 3, 4, 5, 6, 7, 8, 0, -1}) {
            const std::vector<TestImage> many = run(threads);
            for (size_t i = 0; i < many.size(); ++i) {
                EXPECT_EQ(many[i], single[i]) << threads << " threads, output " << i;
            }
            EXPECT_TRUE(many[3].padding_intact());
        }
    }
}

// Calls own their table copies and threads: several threaded calls at once give what they give alone.
TEST(LabThreaded, ConcurrentCallsAreIndependent) {
    constexpr int kCallers = 4;
    std::vector<TestImage> sources, expected, results;
    for (int i = 0; i < kCallers; ++i) {
        sources.push_back(TestImage::random(40 + i, 23, 3, 70 + i));
        expected.emplace_back(40 + i, 23, 3);
        results.emplace_back(40 + i, 23, 3);
        TESSELO::rgb_to_lab_fast(sources[i].data(), expected[i].data(), 40 + i, 23, nullptr, nullptr, 1);
    }
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            TESSELO::rgb_to_lab_fast(sources[i].data(), results[i].data(), 40 + i, 23, nullptr, nullptr, 3);
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    for (int i = 0; i < kCallers; ++i) {
        EXPECT_EQ(results[i], expected[i]) << "caller " << i;
    }
}

} // namespace
