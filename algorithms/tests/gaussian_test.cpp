/*
 * Compares the Gaussian blurs with slow references written straight from their rules, and the
 * float-kernel blur with OpenCV too. reference_gaussian and reference_binomial both run a row pass
 * into a byte plane and then a column pass over it, so rounding between the passes is part of the
 * expected result. The fixture routes log lines into g_lines, which lets tests check both silence
 * and refusals. Other tests cover flat planes, strides, work in place and values computed by hand.
 */
#include <tesselo/tesselo.h>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Global because the log callback is a plain function with no argument for user data. The fixture
// empties it before each test.
std::vector<std::string> g_lines;

// Stores one entry per log call, newline included. Lines longer than 255 characters would be cut,
// and a comparison with the full text would then fail.
void capture(const char* format, va_list args) {
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_lines.emplace_back(buffer);
}

// Removes the callback after each test, so logging elsewhere in the program doesn't reach g_lines.
class Gaussian : public testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        TESSELO::log_set_callback(capture);
    }
    void TearDown() override { TESSELO::log_set_callback(nullptr); }
};

struct Size {
    int width;
    int height;
};

// Makes seeded noise; stride 0 means packed rows, and padding bytes hold 0xCD. One draw is made
// per pixel and none for padding, so the same seed gives the same pixels at every stride.
std::vector<uint8_t> random_plane(int width, int height, unsigned seed, int stride = 0) {
    if (stride == 0) {
        stride = width;
    }
    std::mt19937 rng(seed);
    std::vector<uint8_t> plane(static_cast<size_t>(stride) * height, 0xCD);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane[y * stride + x] = static_cast<uint8_t>(rng());
        }
    }
    return plane;
}

// The float-kernel Gaussian written from its definition: taps, then a row and a column pass over clamped
// samples, each accumulating in tap order with fused multiply-adds, scaling by the reciprocal of the tap sum
// and rounding.
// Unfused (each product rounded, then added) is not the definition; it is here to show which inputs tell the
// two apart.
enum class Accumulation { kFused, kUnfused };

std::vector<uint8_t> reference_gaussian(const std::vector<uint8_t>& src, int w, int h, int k, float sigma,
                                        Accumulation accumulation = Accumulation::kFused) {
    // Sizes below 3 become 3 before anything else depends on k. Beyond that k must be odd: the
    // loop below fills 2 * r + 1 taps, which equals k only for odd sizes.
    k = std::max(k, 3);
    // Written as a negation so that NaN takes the default as well as zero and negative values. The
    // default is 0.8 for three taps and 1.1 for five.
    if (!(sigma > 0.0f)) {
        sigma = static_cast<float>(0.15 * (k - 1) + 0.5);
    }
    const int r = k / 2;
    std::vector<float> taps(k);
    for (int i = -r; i <= r; ++i) {
        // For sigma 1e30 the square overflows to infinity in float, the quotient becomes zero and
        // each e is 1, which gives a flat kernel instead of a failure.
        const float e = std::exp(static_cast<float>(-i * i) * 0.5f / (sigma * sigma));
        // Computed in double and rounded to float once. The constant factors cancel against the
        // tap sum later, yet they still affect how each tap rounds, so dropping them could change
        // bytes.
        taps[r + i] = static_cast<float>(e * 0.3989422804014322 * (1.0 / sigma));
    }
    float sum = 0.0f;
    for (const float t : taps) {
        sum += t;
    }
    // Multiplying by the reciprocal can round differently from dividing by the sum, and the
    // comparison is exact, so the two aren't interchangeable.
    const float scale = 1.0f / sum;
    // Clamping before the half is added keeps the result within a byte: 255 + 0.5 floors to 255.
    // Exact halves go up, so 114.5 gives 115.
    const auto to_byte = [&](float acc) {
        return static_cast<uint8_t>(std::floor(std::clamp(acc * scale, 0.0f, 255.0f) + 0.5f));
    };
    // The fused form rounds once per tap, the other twice: after the product and after the
    // addition. The difference is tiny, but it decides the byte when a sum lands next to a half.
    const auto accumulate = [&](float acc, float tap, uint8_t sample) {
        if (accumulation == Accumulation::kFused) {
            return std::fma(tap, static_cast<float>(sample), acc);
        }
        return acc + tap * static_cast<float>(sample);
    };
    // Holds the row pass rounded to bytes. Keeping floats here would skip a rounding step and give
    // different results.
    std::vector<uint8_t> mid(src.size()), out(src.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc = 0.0f;
            for (int t = 0; t < k; ++t) {
                // Clamping the position repeats the edge pixel: at x = 0 with five taps, the
                // samples come from columns 0, 0, 0, 1 and 2.
                acc = accumulate(acc, taps[t], src[y * w + std::clamp(x - r + t, 0, w - 1)]);
            }
            mid[y * w + x] = to_byte(acc);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc = 0.0f;
            for (int t = 0; t < k; ++t) {
                acc = accumulate(acc, taps[t], mid[std::clamp(y - r + t, 0, h - 1) * w + x]);
            }
            out[y * w + x] = to_byte(acc);
        }
    }
    return out;
}

// A sigma of 0 asks for the default belonging to the kernel size.
struct BlurCase {
    Size size;
    int kernel;
    float sigma;
};

// Both sides of each picture are at least as long as the kernel, because smaller pictures are
// refused. Several cases, such as 3 by 3 with 3 taps, sit right on that limit.
const BlurCase kBlurCases[] = {
    {{3, 3}, 3, 0.0f},
    {{8, 5}, 5, 1.3f},
    {{31, 17}, 3, 0.8f},
    {{64, 48}, 7, 2.0f},
    {{65, 40}, 9, 0.0f},
    {{100, 23}, 15, 4.5f},
    {{23, 100}, 21, 0.0f},
    {{40, 40}, 1, 0.0f},
    // Wide enough for every vector width and its tails; huge sigmas give flat kernels of tiny taps.
    {{70, 9}, 5, 1e30f},
    {{131, 11}, 9, 3e18f},
    {{97, 7}, 7, 0.3f},
    {{150, 6}, 3, 0.0f},
    // Rows wider than one piece of the column pass, odd heights and every tail of the two-row pass.
    {{2800, 5}, 3, 0.0f},
    {{1700, 6}, 5, 1.1f},
    {{1250, 7}, 7, 2.0f},
    {{1100, 17}, 15, 4.0f},
};

TEST_F(Gaussian, BlurMatchesItsDefinitionExactly) {
    unsigned seed = 1;
    for (const BlurCase& c : kBlurCases) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width << "x" << c.size.height << " k=" << c.kernel << " sigma=" << c.sigma);
        const auto src = random_plane(c.size.width, c.size.height, seed++);
        std::vector<uint8_t> dst(src.size());
        TESSELO::gaussian_blur(src.data(), dst.data(), c.size.width, c.size.height, c.kernel, c.sigma);
        // Compares bytes exactly, so a change to the order of additions or to a rounding step can
        // show up here even when the picture looks the same.
        EXPECT_EQ(dst, reference_gaussian(src, c.size.width, c.size.height, c.kernel, c.sigma));
    }
    EXPECT_TRUE(g_lines.empty());
}

// Windows whose scaled sum lies within a rounding of a half: fused, the middle pixel of 0 145 118 145 0 under
// the default five taps scales to just below 114.5, unfused to exactly 114.5. Every path must take the fused
// side. Rows repeat, so the column pass keeps what the row pass gives.
TEST_F(Gaussian, BlurFusesEachTapIntoTheSum) {
    // Five samples make one row, so the middle pixel sees each of them once under five taps, with
    // no edge repeated.
    struct Window {
        uint8_t samples[5];
        float sigma;
    };
    const Window windows[] = {
        {{0, 145, 118, 145, 0}, 0.0f},
        {{3, 151, 161, 151, 3}, 0.8f},
        {{16, 41, 203, 41, 16}, 1.0f},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(testing::Message() << "sigma " << window.sigma << " middle " << int{window.samples[2]});
        const int w = 5, h = 5;
        std::vector<uint8_t> src;
        for (int y = 0; y < h; ++y) {
            src.insert(src.end(), std::begin(window.samples), std::end(window.samples));
        }
        const auto fused = reference_gaussian(src, w, h, 5, window.sigma, Accumulation::kFused);
        const auto unfused = reference_gaussian(src, w, h, 5, window.sigma, Accumulation::kUnfused);
        // Checks the references against each other first. If they agreed, the blur could pass
        // without showing which way it accumulates.
        ASSERT_NE(fused[2], unfused[2]) << "the window no longer tells the two sums apart";
        std::vector<uint8_t> dst(src.size());
        TESSELO::gaussian_blur(src.data(), dst.data(), w, h, 5, window.sigma);
        EXPECT_EQ(dst, fused);
    }
}

// Smooth shading with a little grain, like a photograph.
std::vector<uint8_t> photo_like_plane(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(-4, 4);
    std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The shade stays within 18 to 238, and grain adds at most 4 either way, so the clamp
            // below has nothing to cut with these numbers. The seed shifts the waves sideways.
            const double shade = 128 + 110 * std::sin(x * 0.21 + seed) * std::cos(y * 0.13);
            plane[y * width + x] =
                static_cast<uint8_t>(std::clamp(static_cast<int>(shade) + grain(rng), 0, 255));
        }
    }
    return plane;
}

TEST_F(Gaussian, BlurStaysWithinOneOfOpenCv) {
    unsigned seed = 100;
    for (const BlurCase& c : kBlurCases) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width << "x" << c.size.height << " k=" << c.kernel << " sigma=" << c.sigma);
        auto src = photo_like_plane(c.size.width, c.size.height, seed++);
        std::vector<uint8_t> dst(src.size());
        TESSELO::gaussian_blur(src.data(), dst.data(), c.size.width, c.size.height, c.kernel, c.sigma);
        // OpenCV must get the kernel size and sigma after the same substitutions the blur makes; a
        // kernel of 1 passed on as it is would leave the picture unchanged.
        const int k = std::max(c.kernel, 3);
        const double sigma = c.sigma > 0.0f ? c.sigma : 0.15 * (k - 1) + 0.5;
        cv::Mat in(c.size.height, c.size.width, CV_8UC1, src.data());
        // Wraps dst without copying. The second blur below writes to the same buffer, so this
        // header then shows the new result, and dst must not be reallocated in between.
        cv::Mat ours(c.size.height, c.size.width, CV_8UC1, dst.data());
        cv::Mat expected;
        // BORDER_REPLICATE matches the clamped samples; OpenCV's default border mirrors the
        // picture instead and would differ near the edges.
        cv::GaussianBlur(in, expected, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        // NORM_INF is the largest difference of a single pixel, so one bad pixel is enough to
        // fail.
        EXPECT_LE(cv::norm(ours, expected, cv::NORM_INF), 1.0);
        // On any content, noise included, the result is within 1 of the exact Gaussian (OpenCV's own 8-bit
        // blur, with its fixed-point kernel, strays further from it on noise).
        const auto noise = random_plane(c.size.width, c.size.height, seed++);
        TESSELO::gaussian_blur(noise.data(), dst.data(), c.size.width, c.size.height, c.kernel, c.sigma);
        cv::Mat exact;
        cv::Mat(c.size.height, c.size.width, CV_8UC1, const_cast<uint8_t*>(noise.data()))
            .convertTo(exact, CV_64F);
        // Working in double leaves out the rounding to bytes. The blur rounds twice, each time by
        // up to 0.5, and averaging doesn't enlarge the first error, so a distance of about 1 is
        // the natural limit.
        cv::GaussianBlur(exact, exact, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        cv::Mat ours_wide;
        ours.convertTo(ours_wide, CV_64F);
        EXPECT_LE(cv::norm(ours_wide, exact, cv::NORM_INF), 1.0);
    }
}

TEST_F(Gaussian, BlurKeepsFlatPlanesAndRoundsHalvesUp) {
    for (const int k : {3, 5, 7, 9, 15}) {
        for (int value = 0; value < 256; ++value) {
            // 20 by 18 holds the largest kernel of 15 in both directions. The scaled taps must
            // bring each of the 256 values back exactly, although their float sum is rarely a neat
            // number.
            std::vector<uint8_t> flat(20 * 18, static_cast<uint8_t>(value)), out(flat.size());
            TESSELO::gaussian_blur(flat.data(), out.data(), 20, 18, k, 0.0f);
            ASSERT_EQ(out, flat) << "k=" << k << " value " << value;
        }
    }
    // Rows 10 20 30 under taps exp(0) in the middle and exp(-1/2) on both sides (sigma 1): the left column
    // is (10 * (e + 1) + 20 * e) / (1 + 2e) before the column pass, which keeps constant columns.
    const uint8_t rows[9] = {10, 20, 30, 10, 20, 30, 10, 20, 30};
    uint8_t out[9];
    TESSELO::gaussian_blur(rows, out, 3, 3, 3, 1.0f);
    const double e = std::exp(-0.5);
    const auto rounded = [](double v) { return static_cast<uint8_t>(std::floor(v + 0.5)); };
    // With e about 0.6065 the left column is 28.196 / 2.213 = 12.74, which rounds to 13, and the
    // right one is 27.26, which rounds to 27. The middle stays 20 by symmetry.
    const uint8_t left = rounded((10 * (1 + e) + 20 * e) / (1 + 2 * e));
    const uint8_t right = rounded((20 * e + 30 * (1 + e)) / (1 + 2 * e));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(out[3 * y], left);
        EXPECT_EQ(out[3 * y + 1], 20);
        EXPECT_EQ(out[3 * y + 2], right);
    }
}

TEST_F(Gaussian, SmallKernelSizesBecomeThreeTapsWithDefaultSigma) {
    const auto src = random_plane(12, 9, 7);
    std::vector<uint8_t> expected(src.size());
    // Spells out the sigma that three taps get by default: 0.15 * 2 + 0.5 = 0.8.
    TESSELO::gaussian_blur(src.data(), expected.data(), 12, 9, 3, 0.8f);
    // 0 and 2 are even but must be accepted, so sizes have to be raised to 3 before the check for
    // odd sizes.
    for (const int k : {-5, 0, 1, 2}) {
        std::vector<uint8_t> dst(src.size());
        TESSELO::gaussian_blur(src.data(), dst.data(), 12, 9, k, 0.0f);
        EXPECT_EQ(dst, expected) << "k=" << k;
    }
}

TEST_F(Gaussian, RefusedBlursLogTwiceAndWriteNothing) {
    struct Refusal {
        Size size;
        int kernel;
        const char* line;
    };
    // Each case breaks one rule only: 4 is even but fits the picture, while 7 is odd and exceeds
    // the width in one case and the height in the other.
    const Refusal refusals[] = {
        {{10, 10}, 4, "kernel size must be odd!\n"},
        {{6, 10}, 7, "image size too small!\n"},
        {{10, 6}, 7, "image size too small!\n"},
    };
    for (const Refusal& r : refusals) {
        // The fixture clears the lines once per test, so without this the second case would still
        // see those of the first.
        g_lines.clear();
        const auto src = random_plane(r.size.width, r.size.height, 3);
        // 42 marks untouched output; one written pixel with another value shows up in the
        // comparison below.
        std::vector<uint8_t> dst(src.size(), 42);
        TESSELO::gaussian_blur(src.data(), dst.data(), r.size.width, r.size.height, r.kernel, 1.0f);
        EXPECT_EQ(g_lines, (std::vector<std::string>{r.line, r.line})) << "k=" << r.kernel;
        EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 42));
    }
}

TEST_F(Gaussian, BlursMayWorkInPlace) {
    const int w = 33, h = 21;
    // The wide plane takes the column pass in several pieces.
    for (const int width : {w, 1700}) {
        SCOPED_TRACE(width);
        const auto plane = random_plane(width, h, static_cast<unsigned>(width));
        std::vector<uint8_t> blurred(plane.size());
        // The separate output comes first as the expected result. In place, a finished row
        // overwrites pixels that rows below still need, so the blur has to hold on to what it will
        // read again.
        TESSELO::gaussian_blur(plane.data(), blurred.data(), width, h, 5, 1.2f);
        auto in_place = plane;
        TESSELO::gaussian_blur(in_place.data(), in_place.data(), width, h, 5, 1.2f);
        EXPECT_EQ(in_place, blurred);
    }

    const auto src = random_plane(w, h, 11);
    std::vector<uint8_t> expected(src.size());
    std::vector<uint8_t> buffer;

    TESSELO::gaussian_blur_3x3(src.data(), expected.data(), w, h, w, w);
    // Restores the input, since the call that follows overwrites its own source.
    buffer = src;
    TESSELO::gaussian_blur_3x3(buffer.data(), buffer.data(), w, h, w, w);
    EXPECT_EQ(buffer, expected);

    TESSELO::gaussian_blur_5x5(src.data(), expected.data(), w, h);
    buffer = src;
    TESSELO::gaussian_blur_5x5(buffer.data(), buffer.data(), w, h);
    EXPECT_EQ(buffer, expected);
}

// The fixed binomial blurs by their rules: each pass a clamped 1 2 1 (or 1 4 6 4 1) sum, shifted right.
std::vector<uint8_t> reference_binomial(const std::vector<uint8_t>& src, int w, int h, int src_stride,
                                        const std::vector<int>& weights, int shift) {
    const int r = static_cast<int>(weights.size()) / 2;
    // Both planes are packed; only src uses the stride, which is why the two passes index
    // differently.
    std::vector<uint8_t> mid(w * h), out(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int t = 0; t < static_cast<int>(weights.size()); ++t) {
                sum += weights[t] * src[y * src_stride + std::clamp(x - r + t, 0, w - 1)];
            }
            // The shift truncates instead of rounding. The weights add up to 1 << shift (4 for 1 2
            // 1, 16 for 1 4 6 4 1), so the result stays within a byte and flat areas keep their
            // value.
            mid[y * w + x] = static_cast<uint8_t>(sum >> shift);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int t = 0; t < static_cast<int>(weights.size()); ++t) {
                sum += weights[t] * mid[std::clamp(y - r + t, 0, h - 1) * w + x];
            }
            out[y * w + x] = static_cast<uint8_t>(sum >> shift);
        }
    }
    return out;
}

TEST_F(Gaussian, ThreeByThreeFollowsItsRulesWithStrides) {
    unsigned seed = 30;
    for (const Size size : {Size{2, 2}, Size{3, 3}, Size{2, 7}, Size{17, 2}, Size{40, 31}, Size{129, 5}}) {
        for (const int padding : {0, 3}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " pad " << padding);
            // With padding 3 the strides differ, width + 3 against width + 6, so mixing them up
            // shifts the rows and is noticed.
            const int src_stride = size.width + padding, dst_stride = size.width + 2 * padding;
            const auto src = random_plane(size.width, size.height, seed++, src_stride);
            std::vector<uint8_t> dst(dst_stride * size.height, 0xAB);
            TESSELO::gaussian_blur_3x3(src.data(), dst.data(), size.width, size.height, src_stride,
                                       dst_stride);
            const auto expected = reference_binomial(src, size.width, size.height, src_stride, {1, 2, 1}, 2);
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < dst_stride; ++x) {
                    // Padding in the output must still hold 0xAB: a vector store running past the
                    // end of a row would change it.
                    const int want = x < size.width ? expected[y * size.width + x] : 0xAB;
                    ASSERT_EQ(dst[y * dst_stride + x], want) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Gaussian, FiveByFiveFollowsItsRules) {
    unsigned seed = 60;
    // In a picture 4 wide, each pixel has at least one tap outside the row, so the smallest case
    // depends on edge handling throughout.
    for (const Size size : {Size{4, 4}, Size{5, 5}, Size{4, 9}, Size{11, 4}, Size{64, 37}, Size{133, 7}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const auto src = random_plane(size.width, size.height, seed++);
        std::vector<uint8_t> dst(src.size());
        TESSELO::gaussian_blur_5x5(src.data(), dst.data(), size.width, size.height);
        EXPECT_EQ(dst, reference_binomial(src, size.width, size.height, size.width, {1, 4, 6, 4, 1}, 4));
    }
}

TEST_F(Gaussian, FixedBlursKnownPlanes) {
    std::vector<uint8_t> spot(9, 0), out(9);
    spot[4] = 255;
    TESSELO::gaussian_blur_3x3(spot.data(), out.data(), 3, 3, 3, 3);
    // The row pass turns the middle row into 63, 127, 63, because 255 >> 2 drops the fraction. The
    // column pass then gives 63 >> 2 = 15 in the corners and 254 >> 2 = 63 in the centre.
    EXPECT_EQ(out, (std::vector<uint8_t>{15, 31, 15, 31, 63, 31, 15, 31, 15}));

    std::vector<uint8_t> right_edge(25, 0), blurred(25);
    for (int y = 0; y < 5; ++y) {
        right_edge[y * 5 + 4] = 255;
    }
    TESSELO::gaussian_blur_5x5(right_edge.data(), blurred.data(), 5, 5);
    for (int y = 0; y < 5; ++y) {
        // The bright column counts with weight 1, then 1 + 4, then 1 + 4 + 6 as the repeated edge
        // adds taps: 255 >> 4 = 15, 1275 >> 4 = 79 and 2805 >> 4 = 175. Rows are equal, so the
        // column pass changes nothing.
        EXPECT_EQ(std::vector<uint8_t>(blurred.begin() + y * 5, blurred.begin() + y * 5 + 5),
                  (std::vector<uint8_t>{0, 0, 15, 79, 175}));
    }

    // Since both passes truncate, weights adding up to less than the divisor would darken flat
    // planes, most visibly at 255.
    for (const uint8_t value : {0, 1, 128, 254, 255}) {
        std::vector<uint8_t> flat(12 * 7, value), a(flat.size()), b(flat.size());
        TESSELO::gaussian_blur_3x3(flat.data(), a.data(), 12, 7, 12, 12);
        TESSELO::gaussian_blur_5x5(flat.data(), b.data(), 12, 7);
        EXPECT_EQ(a, flat);
        EXPECT_EQ(b, flat);
    }
}

} // namespace
