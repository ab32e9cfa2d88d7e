/*
 * Tests the box filter against OpenCV window sums, and the fast Gaussian blurs as a chain of three
 * box passes. The box filter is checked on its own first; the Gaussian expectations are then built
 * by calling it, so an error in it would appear on both sides there. Remaining tests cover windows
 * that do not fit, filtering in place, and the report on failed allocation. Log messages are
 * captured through a callback into a list that the fixture resets for each test.
 */
#include <tesselo/tesselo.h>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds the messages of the current test; it is global because the callback gets no context
// pointer.
std::vector<std::string> g_lines;

void capture(const char* format, va_list args) {
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_lines.emplace_back(buffer);
}

// Empties the list before the callback is installed and takes the callback out again, so no
// message crosses from one test to another.
class BoxFilter : public testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        TESSELO::log_set_callback(capture);
    }
    void TearDown() override { TESSELO::log_set_callback(nullptr); }
};

// Channels are interleaved, so a pixel's values lie next to each other.
std::vector<uint8_t> random_plane(int width, int height, unsigned seed, int channels = 1) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> plane(static_cast<size_t>(width) * height * channels);
    for (auto& v : plane) {
        v = static_cast<uint8_t>(rng());
    }
    return plane;
}

// Window sums from OpenCV (replicated border, no normalisation), turned into bytes by the column rule:
// whole groups of 8 columns round to nearest in single precision, the columns left over truncate.
std::vector<uint8_t> expected_box(std::vector<uint8_t> src, int w, int h, int radius) {
    // The radius counts pixels on each side of the centre, so radius 1 is a 3 x 3 window. A window
    // wider or higher than the plane means a plain copy.
    const int side = 2 * radius + 1;
    if (side > w || side > h) {
        return src;
    }
    cv::Mat sums;
    cv::boxFilter(cv::Mat(h, w, CV_8UC1, src.data()), sums, CV_32S, cv::Size(side, side), cv::Point(-1, -1),
                  false, cv::BORDER_REPLICATE);
    // The largest window used has side 63, so sums stay below 63 * 63 * 255, about a million,
    // which a float holds exactly.
    const uint32_t area = side * side;
    const float inverse = 1.0f / static_cast<float>(area);
    std::vector<uint8_t> out(src.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t sum = sums.at<int32_t>(y, x);
            // In a plane 10 wide, columns 0 to 7 round and columns 8 and 9 truncate. A sum of 23
            // over 9 pixels gives 3 in the first group and 2 after it.
            out[y * w + x] = x < w / 8 * 8 ? static_cast<uint8_t>(0.5f + static_cast<float>(sum) * inverse)
                                           : static_cast<uint8_t>(sum / area);
        }
    }
    return out;
}

struct BoxCase {
    int width;
    int height;
    int radius;
};

TEST_F(BoxFilter, WindowSumsEqualOpenCvAndBytesFollowTheColumnRule) {
    // Widths below 8 have no whole group, multiples of 8 have nothing left over, and the last case
    // has a window of 11 on a plane of 9, which is copied.
    const BoxCase cases[] = {{1, 1, 0},   {7, 3, 1},    {8, 8, 3},    {16, 9, 4},    {10, 30, 2},
                             {33, 17, 8}, {64, 64, 31}, {100, 60, 5}, {257, 40, 12}, {9, 9, 5}};
    unsigned seed = 1;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " r=" << c.radius);
        const auto src = random_plane(c.width, c.height, seed++);
        // Pre-filled with a pattern so that bytes left unwritten are likely to differ from the
        // expected ones.
        std::vector<uint8_t> dst(src.size(), 0x5A);
        TESSELO::filter_box(src.data(), dst.data(), c.width, c.height, c.radius);
        EXPECT_EQ(dst, expected_box(src, c.width, c.height, c.radius));
    }
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(BoxFilter, RoundsInWholeGroupsOfEightAndTruncatesTheRest) {
    // Radius 1 on a plane 10 x 3: the window of row 1 is exactly the three rows, so a 3x3 block of eight 2s
    // and one extra value gives its centre a window sum of 23 (mean 2.56) or 22 (mean 2.44).
    struct Case {
        int sum;
        int centre;
        uint8_t expected;
    };
    const Case cases[] = {{23, 3, 3}, {23, 8, 2}, {22, 3, 2}, {22, 8, 2}};
    for (const Case& c : cases) {
        // The background is 0 and the centres are at least one column from the sides, so neither
        // stray values nor border replication enter the sum.
        std::vector<uint8_t> src(10 * 3, 0), dst(src.size());
        for (int y = 0; y < 3; ++y) {
            for (int x = c.centre - 1; x <= c.centre + 1; ++x) {
                src[y * 10 + x] = 2;
            }
        }
        // Replaces the centre's 2: the eight neighbours add up to 16, so a sum of 23 needs 7 here
        // and 22 needs 6.
        src[10 + c.centre] = static_cast<uint8_t>(c.sum - 16);
        TESSELO::filter_box(src.data(), dst.data(), 10, 3, 1);
        EXPECT_EQ(dst[10 + c.centre], c.expected) << "sum " << c.sum << " column " << c.centre;
    }
}

TEST_F(BoxFilter, WindowsLargerThanThePlaneAndRadiusZeroCopy) {
    // Too wide, too high, negative, and a radius for which 2 * r + 1 no longer fits in 32 bits;
    // all of them must copy the plane and log nothing.
    const BoxCase cases[] = {{37, 11, 0}, {6, 20, 3}, {20, 6, 3}, {12, 12, -2}, {5, 5, 1 << 30}};
    unsigned seed = 50;
    for (const BoxCase& c : cases) {
        const auto src = random_plane(c.width, c.height, seed++);
        std::vector<uint8_t> dst(src.size(), 0);
        TESSELO::filter_box(src.data(), dst.data(), c.width, c.height, c.radius);
        EXPECT_EQ(dst, src) << c.width << "x" << c.height << " r=" << c.radius;
    }
    EXPECT_TRUE(g_lines.empty());
}

// The separate-buffer result is the expectation, so this shows that no pixel is read after its
// place was overwritten.
TEST_F(BoxFilter, WorksInPlace) {
    const auto src = random_plane(45, 31, 9);
    std::vector<uint8_t> expected(src.size());
    TESSELO::filter_box(src.data(), expected.data(), 45, 31, 4);
    auto buffer = src;
    TESSELO::filter_box(buffer.data(), buffer.data(), 45, 31, 4);
    EXPECT_EQ(buffer, expected);

    TESSELO::gaussian_blur_fast(src.data(), expected.data(), 45, 31, 2.0f);
    buffer = src;
    EXPECT_EQ(TESSELO::gaussian_blur_fast(buffer.data(), buffer.data(), 45, 31, 2.0f), 0);
    EXPECT_EQ(buffer, expected);
}

// Each pass reads the previous pass's output, already rounded to bytes, so the order of the sizes
// matters. A size is passed on as the radius: 3 covers 7 pixels.
std::vector<uint8_t> three_boxes(std::vector<uint8_t> plane, int w, int h, const std::vector<int>& sizes) {
    for (const int size : sizes) {
        std::vector<uint8_t> next(plane.size());
        TESSELO::filter_box(plane.data(), next.data(), w, h, size);
        plane = next;
    }
    return plane;
}

// The radii are listed in the order in which the passes run.
struct SigmaCase {
    float sigma;
    std::vector<int> sizes;
};

// Sizes of the box-approximated Gaussian for a few sigmas; sigma 2: ideal width sqrt(17) = 4.12, so
// wl = 3, wu = 5 and m = round(1.5) = 2 boxes of 3.
const SigmaCase kSigmaCases[] = {
    {0.0f, {1, 1, 1}}, {1.0f, {1, 1, 3}}, {2.0f, {3, 3, 5}}, {40.0f, {45, 45, 47}}};

// Sigma 0 still blurs, with three passes of radius 1. Sigma 40 starts at radius 45, a window of 91
// that fits neither plane, so all three passes copy.
TEST_F(BoxFilter, FastGaussianIsThreeBoxPassesOfTheSigmasSizes) {
    // The narrow plane lets the sigma-6 windows of 23 fit and the window of 27 copy.
    const std::pair<int, int> planes[] = {{61, 50}, {25, 60}};
    unsigned seed = 70;
    for (const auto& [w, h] : planes) {
        for (const SigmaCase& c : kSigmaCases) {
            const auto src = random_plane(w, h, seed++);
            std::vector<uint8_t> dst(src.size());
            EXPECT_EQ(TESSELO::gaussian_blur_fast(src.data(), dst.data(), w, h, c.sigma), 0);
            EXPECT_EQ(dst, three_boxes(src, w, h, c.sizes)) << w << "x" << h << " sigma " << c.sigma;
        }
    }
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(BoxFilter, FourChannelGaussianBlursColourAndKeepsAlpha) {
    const int w = 40, h = 33;
    unsigned seed = 90;
    for (const SigmaCase& c : kSigmaCases) {
        const auto src = random_plane(w, h, seed++, 4);
        std::vector<uint8_t> dst(src.size(), 0);
        EXPECT_EQ(TESSELO::gaussian_blur_c4(src.data(), dst.data(), w, h, c.sigma), 0);
        for (int channel = 0; channel < 4; ++channel) {
            std::vector<uint8_t> plane(w * h), result(w * h);
            for (int i = 0; i < w * h; ++i) {
                plane[i] = src[4 * i + channel];
                result[i] = dst[4 * i + channel];
            }
            // The first three channels are blurred separately, as if each were its own plane; the
            // fourth must come through unchanged.
            const auto expected = channel < 3 ? three_boxes(plane, w, h, c.sizes) : plane;
            EXPECT_EQ(result, expected) << "sigma " << c.sigma << " channel " << channel;
        }
    }
}

TEST_F(BoxFilter, GaussiansReportMemoryExhaustion) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers abort on an allocation beyond memory instead of throwing";
#endif
    // Rows so long that the running sums of a wide blur exceed any memory: the blurs fail before reading or
    // writing a pixel.
    const int32_t width = 1 << 30, height = 1 << 10;
    // Four bytes are enough only because the calls must fail before touching a pixel; the declared
    // plane is vastly larger.
    uint8_t src[4] = {1, 2, 3, 4};
    uint8_t dst[4] = {9, 9, 9, 9};
    EXPECT_EQ(TESSELO::gaussian_blur_fast(src, dst, width, height, 40.0f), -1);
    EXPECT_EQ(TESSELO::gaussian_blur_c4(src, dst, width, height, 40.0f), -1);
    EXPECT_EQ(dst[0], 9);
    // One message per call, each with its trailing newline; the four-channel blur reports under
    // the name of the fast one.
    EXPECT_EQ(g_lines, (std::vector<std::string>{"gaussian_blur_fast memory create error!\n",
                                                 "gaussian_blur_fast memory create error!\n"}));
}

} // namespace
