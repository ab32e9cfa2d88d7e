/*
 * Compares gradient, edge, integral image, histogram and pyramid routines with answers worked out
 * another way. OpenCV supplies the expected Sobel and integral results, plain counting loops
 * supply the histograms, and reference_down followed by reference_up supplies the pyramid levels.
 * The larger inputs are pseudo-random with fixed seeds, while small hand-made planes pin down
 * sign, strict comparison and rounding. Many output buffers start with a value that cannot be the
 * right answer, so an element left unwritten makes the comparison fail.
 */
#include <tesselo/tesselo.h>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Plane dimensions in pixels, kept apart from any stride so that a test can add row padding of its
// own.
struct Size {
    int width;
    int height;
};

// Noise over a ramp, so both flat-ish and busy neighbourhoods occur.
std::vector<uint8_t> random_plane(int width, int height, unsigned seed, int stride = 0) {
    // A stride of 0 stands for tightly packed rows. Any other value must be at least width, or the
    // rows would overlap.
    if (stride == 0) {
        stride = width;
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-40, 40);
    // Bytes between width and stride keep 0xCD, so a routine that wrongly takes padding for pixels
    // gets a visibly different sum.
    std::vector<uint8_t> plane(static_cast<size_t>(stride) * height, 0xCD);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The ramp wraps at 256, which puts sharp drops into the plane: at y = 0, x = 36 gives
            // 252 and x = 37 gives 3 before noise. Clamping after the noise keeps the cast from
            // wrapping, so 3 - 40 becomes 0 and not 219.
            plane[y * stride + x] =
                static_cast<uint8_t>(std::clamp((x * 7 + y * 3) % 256 + noise(rng), 0, 255));
        }
    }
    return plane;
}

// In the planes of width or height 2 each pixel touches a border, so replication decides much of
// the result. Widths 17 and 129 leave one pixel over after whole blocks of 16.
const Size kSizes[] = {{2, 2}, {3, 2}, {2, 5}, {17, 9}, {64, 33}, {129, 70}};

TEST(SobelGrad, EqualsOpenCvSobelWithReplicatedBorderAndUpwardY) {
    unsigned seed = 1;
    for (const Size size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        auto src = random_plane(size.width, size.height, seed++);
        // A 3x3 Sobel sum of bytes lies between -1020 and 1020 (4 * 255), so it needs a signed
        // type wider than 8 bits.
        std::vector<int16_t> gx(src.size()), gy(src.size());
        TESSELO::sobel_grad(src.data(), gx.data(), gy.data(), size.width, size.height);

        // The Mat wraps src without copying, so src has to outlive it and both implementations
        // read the same bytes.
        cv::Mat in(size.height, size.width, CV_8UC1, src.data());
        cv::Mat ox, oy;
        cv::Sobel(in, ox, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(in, oy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                ASSERT_EQ(gx[y * size.width + x], ox.at<int16_t>(y, x)) << x << "," << y;
                // OpenCV's y gradient is the row below minus the row above; ours is the opposite.
                ASSERT_EQ(gy[y * size.width + x], -oy.at<int16_t>(y, x)) << x << "," << y;
            }
        }
    }
}

// Fixes the sign of gy without OpenCV. With rows of 10 and row 3 at 200, row 2 gives 4 * (10 -
// 200) = -760 and row 4 gives 4 * (200 - 10) = 760. Row 3 has equal neighbours above and below, so
// its gy is 0, and gx is 0 because the values do not change along a row.
TEST(SobelGrad, BrightRowGivesNegativeAboveAndPositiveBelow) {
    const int width = 6, height = 7, bright = 3;
    std::vector<uint8_t> src(width * height, 10);
    std::fill_n(src.begin() + bright * width, width, 200);
    std::vector<int16_t> gx(src.size()), gy(src.size());
    TESSELO::sobel_grad(src.data(), gx.data(), gy.data(), width, height);
    for (int x = 0; x < width; ++x) {
        EXPECT_LT(gy[(bright - 1) * width + x], 0);
        EXPECT_GT(gy[(bright + 1) * width + x], 0);
        EXPECT_EQ(gy[bright * width + x], 0);
        EXPECT_EQ(gx[bright * width + x], 0);
    }
}

TEST(SobelEdge, MarksWhereGradientMagnitudeExceedsThreshold) {
    unsigned seed = 10;
    for (const Size size : kSizes) {
        // 0 marks any non-zero gradient. 2040 is 2 * 1020, a bound the sum of both magnitudes
        // cannot exceed, so with a strict comparison no pixel may be marked.
        for (const int threshold : {0, 50, 300, 2040}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " t=" << threshold);
            auto src = random_plane(size.width, size.height, seed++);
            // 77 is neither 0 nor 255, so a pixel the call skips cannot pass by chance.
            std::vector<uint8_t> edges(src.size(), 77);
            TESSELO::sobel_edge(src.data(), edges.data(), size.width, size.height, threshold);
            cv::Mat in(size.height, size.width, CV_8UC1, src.data());
            cv::Mat ox, oy;
            cv::Sobel(in, ox, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
            cv::Sobel(in, oy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    // The sum of absolute values stands in for the Euclidean length. It also hides
                    // the opposite sign of the y gradient, so OpenCV's value can be used as it is.
                    const int magnitude = std::abs(ox.at<int16_t>(y, x)) + std::abs(oy.at<int16_t>(y, x));
                    ASSERT_EQ(edges[y * size.width + x], magnitude > threshold ? 255 : 0) << x << "," << y;
                }
            }
        }
    }
}

// A threshold of 0 with a gradient of 0 separates "greater than" from "greater or equal": the
// latter would mark the whole plane.
TEST(SobelEdge, ConstantPlaneHasNoEdges) {
    std::vector<uint8_t> src(9 * 5, 123), edges(src.size(), 1);
    TESSELO::sobel_edge(src.data(), edges.data(), 9, 5, 0);
    EXPECT_TRUE(std::all_of(edges.begin(), edges.end(), [](uint8_t v) { return v == 0; }));
}

TEST(IntegralInt, EqualsOpenCvIntegralWithSourceStride) {
    unsigned seed = 20;
    for (const Size size : kSizes) {
        for (const int padding : {0, 5}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " pad " << padding);
            const int stride = size.width + padding;
            auto src = random_plane(size.width, size.height, seed++, stride);
            // The table has one more row and column than the image, both zero, and its rows are
            // packed even when the source rows are padded. The -1 fill reveals a border that was
            // not written.
            std::vector<int32_t> sums((size.width + 1) * (size.height + 1), -1);
            TESSELO::integral_int(src.data(), sums.data(), size.width, size.height, stride);
            cv::Mat in(size.height, size.width, CV_8UC1, src.data(), stride);
            cv::Mat expected;
            cv::integral(in, expected, CV_32S);
            cv::Mat ours(size.height + 1, size.width + 1, CV_32S, sums.data());
            // NORM_INF is the largest absolute difference, so 0.0 means that all entries agree
            // exactly.
            ASSERT_EQ(cv::norm(ours, expected, cv::NORM_INF), 0.0);
        }
    }
}

// Read as a 3x3 table, the first row and column are 0 and each other entry sums the pixels above
// and to the left of it: 1, 2 and then 2, 4.
TEST(IntegralInt, TwoByTwoOnes) {
    const uint8_t src[4] = {1, 1, 1, 1};
    int32_t sums[9];
    TESSELO::integral_int(src, sums, 2, 2, 2);
    EXPECT_EQ(std::vector<int32_t>(sums, sums + 9), (std::vector<int32_t>{0, 0, 0, 0, 1, 2, 0, 2, 4}));
}

TEST(CalHist, CountsEveryChannelOfTheRegionIntoEqualWidthBins) {
    // Each row ends in 4 bytes that belong to no pixel, so stepping by 40 * channels would drift
    // away from the true rows.
    const int channels = 3, stride = 40 * channels + 4, height = 30;
    std::mt19937 rng(5);
    std::vector<uint8_t> image(stride * height);
    for (auto& v : image) {
        v = static_cast<uint8_t>(rng());
    }
    // The region lies strictly inside the 40x30 image, covering columns 3 to 33 and rows 4 to 25,
    // so a mixed-up offset or size changes the counts.
    const int rx = 3, ry = 4, rw = 31, rh = 22;
    for (const auto& counts : {std::vector<int32_t>{1, 7, 16}, std::vector<int32_t>{100, 255, 256}}) {
        std::vector<std::vector<int32_t>> hist;
        std::vector<int32_t*> targets;
        for (int c = 0; c < channels; ++c) {
            hist.emplace_back(counts[c] + 1, 99); // one guard counter past the end
            targets.push_back(hist.back().data());
        }
        // The region is passed as size first and origin second, the reverse of the order in which
        // it is declared above.
        TESSELO::cal_hist(image.data(), stride, channels, rw, rh, rx, ry, targets.data(), counts.data());
        for (int c = 0; c < channels; ++c) {
            std::vector<int32_t> expected(counts[c], 0);
            for (int y = ry; y < ry + rh; ++y) {
                for (int x = rx; x < rx + rw; ++x) {
                    const int v = image[y * stride + x * channels + c];
                    // Bin edges at multiples of 256 / count, in exact rational arithmetic.
                    int bin = 0;
                    // Settles on floor(v * count / 256) without floating point. With 7 bins, 36 *
                    // 7 = 252 stays in bin 0 and 37 * 7 = 259 reaches bin 1; with 255 bins, values
                    // 0 and 1 share bin 0 and 255 lands in bin 254.
                    while (bin + 1 < counts[c] && (bin + 1) * 256 <= v * counts[c]) {
                        ++bin;
                    }
                    ++expected[bin];
                }
            }
            // The counters started at 99, so equality also shows that the call clears them before
            // counting. The guard is left out here and checked on its own below.
            EXPECT_EQ(std::vector<int32_t>(hist[c].begin(), hist[c].end() - 1), expected)
                << "count " << counts[c];
            EXPECT_EQ(hist[c].back(), 99) << "count " << counts[c];
        }
    }
}

// The counters start at 5 and are reused by three calls, so the exact 16s hold only if each call
// starts again from zero.
TEST(CalHist, SixteenBinsHoldSixteenValuesEach) {
    std::vector<uint8_t> ramp(256);
    for (int v = 0; v < 256; ++v) {
        ramp[v] = static_cast<uint8_t>(v);
    }
    std::vector<int32_t> hist(16, 5);
    int32_t* targets[] = {hist.data()};
    const int32_t counts[] = {16};
    TESSELO::cal_hist(ramp.data(), 256, 1, 256, 1, 0, 0, targets, counts);
    EXPECT_EQ(hist, std::vector<int32_t>(16, 16));
    // Values 0-15 alone land in counter 0 and 240-255 in counter 15.
    TESSELO::cal_hist(ramp.data(), 256, 1, 16, 1, 0, 0, targets, counts);
    EXPECT_EQ(hist[0], 16);
    TESSELO::cal_hist(ramp.data(), 256, 1, 16, 1, 240, 0, targets, counts);
    EXPECT_EQ(hist[15], 16);
}

// Channel 0 has a count of 0, so its counters must keep their 7s. Channel 1 holds 200 and 40,
// which fall into the upper and lower of two bins and give {1, 1}.
TEST(CalHist, ChannelWithoutCountersIsLeftAlone) {
    const uint8_t pixels[] = {10, 200, 30, 40};
    std::vector<int32_t> first(4, 7), second(2, 7);
    int32_t* targets[] = {first.data(), second.data()};
    const int32_t counts[] = {0, 2};
    TESSELO::cal_hist(pixels, 4, 2, 2, 1, 0, 0, targets, counts);
    EXPECT_EQ(first, std::vector<int32_t>(4, 7));
    EXPECT_EQ(second, (std::vector<int32_t>{1, 1}));
}

// The pyramid passes written straight from their definitions, with separate expanded and finished rows.
std::vector<uint8_t> reference_down(const std::vector<uint8_t>& src, int w, int h) {
    // Halving rounds up, so 5 columns become 3 and a single pixel remains one pixel.
    const int dw = (w + 1) / 2, dh = (h + 1) / 2;
    const int weights[5] = {1, 4, 6, 4, 1};
    std::vector<uint8_t> tmp(dw * h), out(dw * dh);
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < dw; ++k) {
            int sum = 0;
            for (int t = 0; t < 5; ++t) {
                // Output k is centred on input column 2k, and indices off the edge repeat the edge
                // pixel. For w = 5 and k = 2 the columns read are 2, 3, 4, 4, 4.
                sum += weights[t] * src[y * w + std::clamp(2 * k + t - 2, 0, w - 1)];
            }
            // The weights add up to 16, so the shift normalises and the result fits a byte. The
            // fraction is dropped after each pass, which makes the horizontal-then-vertical order
            // part of the expected result.
            tmp[y * dw + k] = static_cast<uint8_t>(sum >> 4);
        }
    }
    for (int k = 0; k < dh; ++k) {
        for (int x = 0; x < dw; ++x) {
            int sum = 0;
            for (int t = 0; t < 5; ++t) {
                sum += weights[t] * tmp[std::clamp(2 * k + t - 2, 0, h - 1) * dw + x];
            }
            out[k * dw + x] = static_cast<uint8_t>(sum >> 4);
        }
    }
    return out;
}

// Here w and h are the size to produce; src must hold the half size, rounded up, that
// reference_down returns for them.
std::vector<uint8_t> reference_up(const std::vector<uint8_t>& src, int w, int h) {
    const int sw = (w + 1) / 2, sh = (h + 1) / 2;
    std::vector<std::vector<int>> expanded(sh, std::vector<int>(w));
    for (int r = 0; r < sh; ++r) {
        const auto s = [&](int k) { return static_cast<int>(src[r * sw + std::clamp(k, 0, sw - 1)]); };
        for (int x = 0; x < w; ++x) {
            const int k = x / 2;
            // Even columns sit on a source sample and use weights 1, 6, 1; odd columns average the
            // two samples around them.
            expanded[r][x] = x % 2 == 0 ? (s(k - 1) + 6 * s(k) + s(k + 1)) >> 3 : (s(k) + s(k + 1)) >> 1;
        }
    }
    std::vector<std::vector<int>> finished(h, std::vector<int>(w));
    for (int y = 0; y < h; ++y) {
        const int k = y / 2;
        const auto& e_next = expanded[std::min(k + 1, sh - 1)];
        for (int x = 0; x < w; ++x) {
            if (y % 2 == 0) {
                // Even rows take the finished row two above, not the expanded one, so rows must be
                // built from top to bottom. With expanded values 0 and 80, row 0 is 80 >> 3 = 10
                // and row 2 is (10 + 480 + 80) >> 3 = 71; using the expanded 0 would give 70.
                const int above = y == 0 ? expanded[0][x] : finished[y - 2][x];
                finished[y][x] = (above + 6 * expanded[k][x] + e_next[x]) >> 3;
            } else {
                // When no source row follows, the row above is copied. Averaging it with the
                // clamped e_next could give another value, since a finished row differs from its
                // expanded one.
                finished[y][x] = k + 1 < sh ? (finished[y - 1][x] + e_next[x]) >> 1 : finished[y - 1][x];
            }
        }
    }
    std::vector<uint8_t> out;
    for (const auto& row : finished) {
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

TEST(PyramidGauss, LevelsMatchTheReferencePasses) {
    unsigned seed = 40;
    for (const Size size : {Size{1, 1}, Size{2, 3}, Size{5, 5}, Size{16, 9}, Size{37, 20}, Size{100, 101}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const int levels = 3;
        auto src = random_plane(size.width, size.height, seed++);
        std::vector<std::vector<uint8_t>> buffers(2 * levels, std::vector<uint8_t>(src.size() + 16, 0xEE));
        // The caller supplies the pixel memory for each level; the widths and heights are filled
        // in by the call and checked below.
        std::vector<TESSELO::ImageData> reduced(levels), expanded(levels);
        for (int i = 0; i < levels; ++i) {
            reduced[i].data = buffers[2 * i].data();
            expanded[i].data = buffers[2 * i + 1].data();
        }
        TESSELO::pyramid_gauss(src.data(), reduced.data(), expanded.data(), size.width, size.height, levels);
        std::vector<uint8_t> current = src;
        int w = size.width, h = size.height;
        for (int i = 0; i < levels; ++i) {
            SCOPED_TRACE(testing::Message() << "level " << i);
            const int dw = (w + 1) / 2, dh = (h + 1) / 2;
            ASSERT_EQ(reduced[i].width, dw);
            ASSERT_EQ(reduced[i].height, dh);
            // An expanded level has the size of the plane its reduced level was made from, not of
            // the original image.
            ASSERT_EQ(expanded[i].width, w);
            ASSERT_EQ(expanded[i].height, h);
            const auto down = reference_down(current, w, h);
            EXPECT_EQ(std::vector<uint8_t>(reduced[i].data, reduced[i].data + dw * dh), down);
            EXPECT_EQ(std::vector<uint8_t>(expanded[i].data, expanded[i].data + w * h),
                      reference_up(down, w, h));
            // Each level is built from the previous reduced plane, so a width of 5 runs 5, 3, 2, 1
            // over three levels.
            current = down;
            w = dw;
            h = dh;
        }
    }
}

// The weights sum to 16 going down and to 8 or 2 going up, so the shifts return exactly 173 with
// nothing lost to truncation.
TEST(PyramidGauss, ConstantPlaneStaysConstantAndHalvesRoundingUp) {
    std::vector<uint8_t> src(5 * 5, 173), down(9, 0), up(25, 0);
    TESSELO::ImageData reduced{down.data(), 0, 0, 1, 0, 0, 0};
    TESSELO::ImageData expanded{up.data(), 0, 0, 1, 0, 0, 0};
    TESSELO::pyramid_gauss(src.data(), &reduced, &expanded, 5, 5, 1);
    EXPECT_EQ(reduced.width, 3);
    EXPECT_EQ(reduced.height, 3);
    EXPECT_EQ(down, std::vector<uint8_t>(9, 173));
    EXPECT_EQ(up, src);
}

TEST(PyramidGauss, LevelCountOutsideOneToNineChangesNothing) {
    std::vector<uint8_t> src(8 * 8, 50), down(16, 1), up(64, 2);
    for (const int levels : {0, -1, 10}) {
        // The odd sizes 11 to 14 would be overwritten by any level that ran. There is just one
        // ImageData on each side, so a count of 10 has to be refused before the arrays are
        // indexed.
        TESSELO::ImageData reduced{down.data(), 11, 12, 1, 0, 0, 0};
        TESSELO::ImageData expanded{up.data(), 13, 14, 1, 0, 0, 0};
        TESSELO::pyramid_gauss(src.data(), &reduced, &expanded, 8, 8, levels);
        EXPECT_EQ(reduced.width, 11);
        EXPECT_EQ(reduced.height, 12);
        EXPECT_EQ(expanded.width, 13);
        EXPECT_EQ(expanded.height, 14);
        EXPECT_EQ(down, std::vector<uint8_t>(16, 1));
        EXPECT_EQ(up, std::vector<uint8_t>(64, 2));
    }
}

} // namespace
