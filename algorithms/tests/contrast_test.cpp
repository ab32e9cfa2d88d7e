#include <tesselo/color.h>
#include <tesselo/contrast.h>
#include <tesselo/gaussian.h>
#include <tesselo/gradients.h>

#include "support/mask_log_recorder.h"
#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using mask_fixtures::LogRecorder;
using tesselo_test::TestImage;

// ---- channels -------------------------------------------------------------------------------------------

std::vector<TestImage> planes_of(int width, int height, int count) {
    return std::vector<TestImage>(static_cast<size_t>(count), TestImage(width, height, 1));
}

std::vector<TESSELO::ImageData> views(std::vector<TestImage>& images) {
    std::vector<TESSELO::ImageData> out;
    for (TestImage& image : images) {
        out.push_back(image.view());
    }
    return out;
}

TEST(Channels, SplitThenMergeRestoresEveryChannelCount) {
    for (const int channels : {1, 2, 3, 4}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        TestImage src = TestImage::random(37, 11, channels, 5 + channels, 3);
        std::vector<TestImage> planes = planes_of(37, 11, channels);
        TESSELO::split_channels(src.view(), views(planes));
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 37; ++x) {
                for (int c = 0; c < channels; ++c) {
                    ASSERT_EQ(planes[c].at(x, y), src.at(x, y, c));
                }
            }
        }
        TestImage merged(37, 11, channels, 5, 0);
        TESSELO::ImageData dst = merged.view();
        TESSELO::merge_channels(views(planes), dst);
        EXPECT_EQ(merged, src);
        EXPECT_TRUE(merged.padding_intact());
    }
}

// Three planes into rows of four bytes per pixel: pixels are three bytes apart and the rest of each row is
// left alone.
TEST(Channels, MergeWritesOnlyAsManyBytesPerPixelAsPlanes) {
    std::vector<TestImage> planes{TestImage::random(9, 4, 1, 1), TestImage::random(9, 4, 1, 2),
                                  TestImage::random(9, 4, 1, 3)};
    TestImage dst(9, 4, 4, 0, 0xEE);
    TESSELO::ImageData view = dst.view();
    TESSELO::merge_channels(views(planes), view);
    for (int y = 0; y < 4; ++y) {
        for (int i = 0; i < 27; ++i) {
            ASSERT_EQ(dst.row(y)[i], planes[i % 3].at(i / 3, y));
        }
        for (int i = 27; i < 36; ++i) {
            ASSERT_EQ(dst.row(y)[i], 0xEE);
        }
    }
    // No planes, nothing written.
    const TestImage before = dst;
    TESSELO::merge_channels({}, view);
    EXPECT_EQ(dst, before);
}

TEST(Channels, SplitRefusesBadPlanesAndWritesNothing) {
    LogRecorder log;
    TestImage src = TestImage::random(8, 6, 4, 9);
    const struct {
        const char* name;
        int count;
        int bad_plane;
        int width, height, channels, padding;
        const char* message;
    } cases[] = {
        {"two planes for four channels", 2, -1, 8, 6, 1, 0, "input channels mismatch outputs!"},
        {"five planes for four channels", 5, -1, 8, 6, 1, 0, "input channels mismatch outputs!"},
        {"narrower plane", 4, 3, 7, 6, 1, 0, "outputs format error!"},
        {"shorter plane", 4, 1, 8, 5, 1, 0, "outputs format error!"},
        {"two-channel plane", 4, 0, 8, 6, 2, 0, "outputs format error!"},
        {"padded plane", 4, 2, 8, 6, 1, 4, "outputs format error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        std::vector<TestImage> planes = planes_of(8, 6, c.count);
        if (c.bad_plane >= 0) {
            planes[c.bad_plane] = TestImage(c.width, c.height, c.channels, c.padding);
        }
        const std::vector<TestImage> before = planes;
        TESSELO::split_channels(src.view(), views(planes));
        EXPECT_EQ(log.seen(), std::vector<std::string>{c.message});
        for (size_t i = 0; i < planes.size(); ++i) {
            EXPECT_EQ(planes[i], before[i]);
        }
    }
}

// ---- CLAHE ----------------------------------------------------------------------------------------------

TestImage clahe_of(TestImage& src, int tiles, int bins, float clip) {
    TestImage dst(src.width(), src.height(), src.channels(), 3);
    TESSELO::ImageData out = dst.view();
    TESSELO::clahe(src.view(), out, tiles, bins, clip);
    return dst;
}

// A photo-like plane: smooth shading with texture and a few flat regions, so tiles have different
// histograms and clipping matters.
TestImage shaded(int width, int height, int channels, uint32_t seed) {
    TestImage image = TestImage::random(width, height, channels, seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int base = (x * 3 + y * 2 + c * 40) % 160 + (x > width / 2 && y < height / 3 ? 60 : 0);
                image.at(x, y, c) = static_cast<uint8_t>(base + image.at(x, y, c) / 8);
            }
        }
    }
    return image;
}

// Zuiderveld's method written per pixel from its definition: clipped, mapped tile histograms and the
// sub-block each pixel falls in, with the leftover columns and rows of a width or height not divisible by
// the tile count continuing the last sub-block column or row.
std::vector<uint8_t> reference_clahe(const std::vector<uint8_t>& plane, int width, int height, int tiles,
                                     int bins, float clip) {
    const int n = tiles < 3 ? 2 : std::min(tiles, 16);
    const int b = bins < 1 ? 128 : bins;
    const int tw = width / n, th = height / n;
    const uint64_t limit =
        clip > 0 ? std::max<uint64_t>(1, static_cast<uint64_t>(clip * static_cast<float>(tw * th) / b))
                 : 16384;
    const auto bin_of = [&](int v) { return v / (255 / b + 1); };
    std::vector<std::vector<uint64_t>> maps(static_cast<size_t>(n * n), std::vector<uint64_t>(b, 0));
    for (int tr = 0; tr < n; ++tr) {
        for (int tc = 0; tc < n; ++tc) {
            std::vector<uint64_t>& h = maps[tr * n + tc];
            for (int y = tr * th; y < (tr + 1) * th; ++y) {
                for (int x = tc * tw; x < (tc + 1) * tw; ++x) {
                    ++h[bin_of(plane[y * width + x])];
                }
            }
            uint64_t excess = 0;
            for (const uint64_t count : h) {
                excess += count > limit ? count - limit : 0;
            }
            const uint64_t inc = excess / b, upper = limit - inc;
            for (uint64_t& count : h) {
                if (count > limit) {
                    count = limit;
                } else if (count > upper) {
                    excess -= count - upper;
                    count = limit;
                } else {
                    excess -= inc;
                    count += inc;
                }
            }
            for (uint64_t previous = excess + 1; excess > 0 && excess < previous;) {
                previous = excess;
                for (int start = 0; start < b && excess > 0; ++start) {
                    const uint64_t step = std::max<uint64_t>(1, b / excess);
                    for (uint64_t i = start; i < static_cast<uint64_t>(b) && excess > 0; i += step) {
                        if (h[i] < limit) {
                            ++h[i];
                            --excess;
                        }
                    }
                }
            }
            uint64_t sum = 0;
            for (uint64_t& count : h) {
                sum += count;
                count = std::min<uint64_t>(
                    255, static_cast<uint64_t>(static_cast<float>(sum) * 255.0f * (1.0f / (tw * th))));
            }
        }
    }
    // Along one axis: the sub-block index (0..n, n + 1 for the leftover), its size and the offset in it.
    struct Axis {
        int block, size, offset;
    };
    const auto locate = [n](int p, int tile) {
        if (p < tile / 2) {
            return Axis{0, tile / 2, p};
        }
        const int inner = p - tile / 2;
        if (inner < (n - 1) * tile) {
            return Axis{1 + inner / tile, tile, inner % tile};
        }
        const int last = inner - (n - 1) * tile;
        if (last < (tile + 1) / 2) {
            return Axis{n, (tile + 1) / 2, last};
        }
        return Axis{n + 1, 1, 0};
    };
    std::vector<uint8_t> out(plane.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Axis ax = locate(x, tw), ay = locate(y, th);
            const int bin = bin_of(plane[y * width + x]);
            // Leftovers continue the last sub-block: only the other axis weighs.
            const int left = ax.block == 0 ? 0 : std::min(ax.block - 1, n - 1);
            const int right = std::min(ax.block, n - 1);
            const int up = ay.block == 0 ? 0 : std::min(ay.block - 1, n - 1);
            const int down = std::min(ay.block, n - 1);
            if (ax.block == n + 1) {
                ax = Axis{n, 1, 0};
            }
            if (ay.block == n + 1) {
                ay = Axis{n, 1, 0};
            }
            const uint64_t W = ax.size, H = ay.size, X = ax.offset, Y = ay.offset;
            const uint64_t v =
                (H - Y) * ((W - X) * maps[up * n + left][bin] + X * maps[up * n + right][bin]) +
                Y * ((W - X) * maps[down * n + left][bin] + X * maps[down * n + right][bin]);
            out[y * width + x] = static_cast<uint8_t>(v / (W * H));
        }
    }
    return out;
}

TEST(Clahe, OneChannelMatchesPerPixelDefinition) {
    const struct {
        int width, height, tiles, bins;
        float clip;
    } cases[] = {
        {64, 64, 8, 128, 2.0f}, {67, 53, 4, 64, 3.0f}, {100, 31, 5, 256, 1.0f}, {41, 77, 16, 32, 0.5f},
        {30, 30, 3, 100, 0.0f}, {50, 40, 2, 7, 10.0f}, {129, 65, 7, 1, 4.0f},   {96, 80, 6, 300, 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " tiles " +
                     std::to_string(c.tiles) + " bins " + std::to_string(c.bins));
        TestImage src = shaded(c.width, c.height, 1, c.width + c.tiles);
        const TestImage dst = clahe_of(src, c.tiles, c.bins, c.clip);
        const std::vector<uint8_t> expected =
            reference_clahe(src.packed(), c.width, c.height, c.tiles, c.bins, c.clip);
        EXPECT_EQ(dst.packed(), expected);
        EXPECT_TRUE(dst.padding_intact());
    }
}

// Out-of-range arguments behave as the nearest allowed ones.
TEST(Clahe, ArgumentsAreBroughtIntoRange) {
    TestImage src = shaded(90, 70, 1, 3);
    EXPECT_EQ(clahe_of(src, 1, 64, 2.0f), clahe_of(src, 2, 64, 2.0f));
    EXPECT_EQ(clahe_of(src, -5, 64, 2.0f), clahe_of(src, 2, 64, 2.0f));
    EXPECT_EQ(clahe_of(src, 40, 64, 2.0f), clahe_of(src, 16, 64, 2.0f));
    EXPECT_EQ(clahe_of(src, 4, 0, 2.0f), clahe_of(src, 4, 128, 2.0f));
    // Without a positive clip limit nothing is clipped: the same as a limit above every count.
    EXPECT_EQ(clahe_of(src, 4, 64, 0.0f), clahe_of(src, 4, 64, 1000.0f));
    EXPECT_EQ(clahe_of(src, 4, 64, -1.0f), clahe_of(src, 4, 64, 1000.0f));
    EXPECT_NE(clahe_of(src, 4, 64, 1.0f), clahe_of(src, 4, 64, 1000.0f));
}

TEST(Clahe, ConstantImageMapsToOneValue) {
    for (const int channels : {1, 3, 4}) {
        for (const int value : {0, 77, 255}) {
            TestImage src(45, 38, channels, 2, static_cast<uint8_t>(value));
            const TestImage dst = clahe_of(src, 4, 128, 2.0f);
            for (int c = 0; c < std::min(channels, 3); ++c) {
                for (int y = 0; y < 38; ++y) {
                    for (int x = 0; x < 45; ++x) {
                        ASSERT_EQ(dst.at(x, y, c), dst.at(0, 0, c))
                            << channels << " channels, value " << value;
                    }
                }
            }
        }
    }
}

// The source buffer is only read, for every channel count.
TEST(Clahe, SourceIsNeverChanged) {
    for (const int channels : {1, 2, 3, 4}) {
        TestImage src = shaded(50, 40, channels, 8);
        const TestImage before = src;
        clahe_of(src, 4, 64, 2.0f);
        EXPECT_EQ(src, before) << channels << " channels";
    }
}

// Colour images: the V plane of the HSV form is equalised exactly like a grey plane, converted back into
// channels 0..2; channel 3 is copied. Two channels (no HSV form) are copied unchanged.
TEST(Clahe, ColourEqualisesValueOfHsv) {
    for (const int channels : {3, 4}) {
        TestImage src = shaded(70, 50, channels, 12 + channels);
        const TestImage dst = clahe_of(src, 4, 128, 3.0f);

        TestImage rgb(70, 50, 3), hsv(70, 50, 3), value(70, 50, 1);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 70; ++x) {
                for (int c = 0; c < 3; ++c) {
                    rgb.at(x, y, c) = src.at(x, y, c);
                }
            }
        }
        TESSELO::ImageData hsv_view = hsv.view();
        TESSELO::rgba2hsv(rgb.view(), hsv_view);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 70; ++x) {
                value.at(x, y) = hsv.at(x, y, 2);
            }
        }
        const TestImage equalised = clahe_of(value, 4, 128, 3.0f);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 70; ++x) {
                hsv.at(x, y, 2) = equalised.at(x, y);
            }
        }
        TestImage expected(70, 50, 3);
        TESSELO::ImageData expected_view = expected.view();
        TESSELO::hsv2rgb(hsv.view(), expected_view);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 70; ++x) {
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(dst.at(x, y, c), expected.at(x, y, c));
                }
                if (channels == 4) {
                    ASSERT_EQ(dst.at(x, y, 3), src.at(x, y, 3));
                }
            }
        }
        EXPECT_TRUE(dst.padding_intact());
    }
    TestImage two = TestImage::random(30, 20, 2, 4);
    EXPECT_EQ(clahe_of(two, 4, 128, 2.0f), two);
    // A channel count below 1 leaves nothing to copy: the destination stays as it was.
    TestImage none = TestImage::random(30, 20, 1, 5);
    TestImage dst(30, 20, 1, 0, 0x5A);
    TESSELO::ImageData in = none.view(), out = dst.view();
    in.channels = -1;
    TESSELO::clahe(in, out, 4, 128, 2.0f);
    EXPECT_EQ(dst, TestImage(30, 20, 1, 0, 0x5A));
}

// Images too small to hold a pixel per tile are copied.
TEST(Clahe, TooSmallForTheGridIsCopied) {
    for (const int channels : {1, 4}) {
        TestImage src = TestImage::random(3, 40, channels, 2);
        EXPECT_EQ(clahe_of(src, 4, 128, 2.0f), src);
    }
}

// OpenCV's CLAHE interpolates between tile centres in floating point and rounds its mappings; without
// clipping it lands within two levels of this one. (With clipping they part: OpenCV hands every bin an
// equal share of the excess, even bins already at the limit, where this method fills only bins below it.)
TEST(Clahe, CloseToOpenCvWithoutClipping) {
    TestImage src = shaded(256, 192, 1, 21);
    const TestImage ours = clahe_of(src, 8, 256, 1000.0f);
    cv::Mat in(192, 256, CV_8UC1, src.data(), src.stride()), theirs;
    cv::createCLAHE(1000.0, cv::Size(8, 8))->apply(in, theirs);
    int worst = 0;
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int d = std::abs(ours.at(x, y) - theirs.at<uint8_t>(y, x));
            worst = std::max(worst, d);
        }
    }
    EXPECT_LE(worst, 2);
}

// ---- Canny ----------------------------------------------------------------------------------------------

TestImage canny_of(TestImage& src, int low, int high) {
    TestImage dst(src.width(), src.height(), 1, 4, 0x33);
    TESSELO::ImageData out = dst.view();
    TESSELO::canny(src.view(), out, low, high);
    return dst;
}

// The detector from its definition on whole planes (the detector works in strips of rows): blur, Sobel, |gx|
// + |gy|, the direction from atan2, suppression across the edge, double threshold, then one raster pass of
// hysteresis over the finished threshold plane.
std::vector<uint8_t> reference_canny(const std::vector<uint8_t>& grey, int w, int h, int low, int high,
                                     std::vector<uint8_t>* thresholded = nullptr) {
    std::vector<uint8_t> blurred(grey.size());
    TESSELO::gaussian_blur_5x5(grey.data(), blurred.data(), w, h);
    std::vector<int16_t> gx(grey.size()), gy(grey.size());
    TESSELO::sobel_grad(blurred.data(), gx.data(), gy.data(), w, h);
    std::vector<int> mag(grey.size()), nms(grey.size(), 0);
    for (size_t i = 0; i < grey.size(); ++i) {
        mag[i] = std::abs(gx[i]) + std::abs(gy[i]);
    }
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int i = y * w + x;
            const int angle = static_cast<int>(std::atan2(double(gy[i]), double(gx[i])) * 57.29578);
            int dir = 0;
            if ((angle >= 23 && angle <= 67) || (angle >= -157 && angle <= -113)) {
                dir = 45;
            } else if ((angle >= 68 && angle <= 112) || (angle >= -112 && angle <= -68)) {
                dir = 90;
            } else if ((angle >= 113 && angle <= 157) || (angle >= -67 && angle <= -23)) {
                dir = 135;
            }
            // y grows downwards in memory and upwards in the angle: 45 degrees points up and to the right.
            int first = 0, second = 0;
            switch (dir) {
            case 0:
                first = mag[i - 1], second = mag[i + 1];
                break;
            case 45:
                first = mag[i - w + 1], second = mag[i + w - 1];
                break;
            case 90:
                first = mag[i - w], second = mag[i + w];
                break;
            default:
                first = mag[i - w - 1], second = mag[i + w + 1];
                break;
            }
            nms[i] = mag[i] > first && mag[i] >= second ? mag[i] : 0;
        }
    }
    std::vector<uint8_t> out(grey.size());
    for (size_t i = 0; i < grey.size(); ++i) {
        out[i] = nms[i] >= high ? 255 : nms[i] < low ? 0 : 100;
    }
    if (thresholded != nullptr) {
        *thresholded = out;
    }
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            uint8_t& p = out[y * w + x];
            if (p != 100) {
                continue;
            }
            bool strong = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    strong = strong || ((dx != 0 || dy != 0) && out[(y + dy) * w + x + dx] == 255);
                }
            }
            p = strong ? 255 : 0;
        }
    }
    return out;
}

std::vector<uint8_t> grey_of(TestImage& image) {
    std::vector<uint8_t> grey(static_cast<size_t>(image.width()) * image.height());
    if (image.channels() == 1) {
        return image.packed();
    }
    if (image.channels() == 3) {
        TESSELO::rgb2gray(image.data(), grey.data(), image.width(), image.height(), image.stride(),
                          image.width());
    } else {
        TESSELO::rgba2gray(image.data(), grey.data(), image.width(), image.height(), image.stride(),
                           image.width(), 0);
    }
    return grey;
}

TEST(Canny, RefusesThresholdsOutOfOrder) {
    LogRecorder log;
    TestImage src = TestImage::random(20, 20, 1, 1);
    for (const auto& [low, high] : {std::pair{100, 50}, std::pair{60, 60}}) {
        log.clear();
        const TestImage dst = canny_of(src, low, high);
        EXPECT_EQ(log.seen(), std::vector<std::string>{"threshold2 must be large than threshold1!\n"});
        EXPECT_EQ(dst, TestImage(20, 20, 1, 4, 0x33));
    }
}

TEST(Canny, StepEdgeGivesOnePixelLine) {
    for (const bool vertical : {true, false}) {
        TestImage src(40, 30, 1, 0, 30);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                if ((vertical ? x : y) >= (vertical ? 20 : 15)) {
                    src.at(x, y) = 200;
                }
            }
        }
        const TestImage dst = canny_of(src, 50, 150);
        const int along = vertical ? 30 : 40, across = vertical ? 40 : 30;
        for (int a = 0; a < along; ++a) {
            int count = 0;
            for (int b = 0; b < across; ++b) {
                const uint8_t v = vertical ? dst.at(b, a) : dst.at(a, b);
                ASSERT_TRUE(v == 0 || v == 255);
                count += v == 255;
            }
            const bool border = a == 0 || a == along - 1;
            EXPECT_EQ(count, border ? 0 : 1) << (vertical ? "row " : "column ") << a;
        }
        EXPECT_TRUE(dst.padding_intact());
    }
}

// A diagonal step edge of either slant thins to a line one pixel across: the neighbours compared lie across
// the edge, not along it.
TEST(Canny, DiagonalStepEdgeGivesThinLine) {
    for (const bool rising : {true, false}) {
        TestImage src(48, 48, 1, 0, 20);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                if ((rising ? x - y : x + y - 47) > 0) {
                    src.at(x, y) = 220;
                }
            }
        }
        const TestImage dst = canny_of(src, 50, 150);
        for (int y = 6; y < 42; ++y) {
            int count = 0;
            for (int x = 0; x < 48; ++x) {
                count += dst.at(x, y) == 255;
            }
            EXPECT_GE(count, 1) << (rising ? "rising" : "falling") << ", row " << y;
            EXPECT_LE(count, 2) << (rising ? "rising" : "falling") << ", row " << y;
        }
    }
}

TEST(Canny, MatchesWholePlaneDefinition) {
    const struct {
        int width, height, channels, low, high;
    } cases[] = {{64, 48, 1, 40, 120}, {97, 35, 3, 20, 200}, {33, 70, 4, 60, 90},  {3, 3, 1, 10, 20},
                 {5, 8, 1, 1, 30},     {128, 96, 1, 0, 300}, {61, 203, 1, 30, 90}, {40, 131, 3, -5, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.channels));
        // Blocky noise: flat patches with edges of every slant and strength.
        TestImage src = TestImage::random(c.width, c.height, c.channels, c.width * 7 + c.channels, 2);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                for (int ch = 0; ch < c.channels; ++ch) {
                    src.at(x, y, ch) = src.at(x / 4 * 4, y / 3 * 3, ch);
                }
            }
        }
        const TestImage dst = canny_of(src, c.low, c.high);
        const std::vector<uint8_t> expected = reference_canny(grey_of(src), c.width, c.height, c.low, c.high);
        EXPECT_EQ(dst.packed(), expected);
        EXPECT_TRUE(dst.padding_intact());
    }
}

// The single raster pass decides weak pixels in order: of weak, weak, strong (left to right) the first is
// dropped, because its right neighbour is still weak when it is visited, while in strong, weak, weak the
// promotion carries along. Such runs are found in the thresholded plane of textured images and the
// detector's output is checked at them.
TEST(Canny, HysteresisFollowsRasterOrder) {
    int dropped = 0, carried = 0;
    for (uint32_t seed = 1; seed <= 12 && (dropped == 0 || carried == 0); ++seed) {
        TestImage src = shaded(160, 120, 1, seed);
        const TestImage dst = canny_of(src, 30, 60);
        std::vector<uint8_t> thresholded;
        reference_canny(src.packed(), 160, 120, 30, 60, &thresholded);
        const auto t = [&](int x, int y) { return thresholded[y * 160 + x]; };
        // Runs whose other neighbours are all 0 after thresholding, so that only the order decides.
        const auto zeros = [&](int x0, int x1, int y) {
            for (int x = x0; x <= x1; ++x) {
                if (t(x, y) != 0) {
                    return false;
                }
            }
            return true;
        };
        for (int y = 2; y < 118; ++y) {
            for (int x = 2; x < 156; ++x) {
                const bool quiet = zeros(x - 1, x + 3, y - 1) && zeros(x - 1, x + 3, y + 1);
                if (t(x - 1, y) == 0 && t(x, y) == 100 && t(x + 1, y) == 100 && t(x + 2, y) == 255 && quiet) {
                    EXPECT_EQ(dst.at(x, y), 0) << x << "," << y;
                    EXPECT_EQ(dst.at(x + 1, y), 255) << x << "," << y;
                    ++dropped;
                }
                if (t(x, y) == 255 && t(x + 1, y) == 100 && t(x + 2, y) == 100 && t(x + 3, y) == 0 && quiet) {
                    EXPECT_EQ(dst.at(x + 1, y), 255) << x << "," << y;
                    EXPECT_EQ(dst.at(x + 2, y), 255) << x << "," << y;
                    ++carried;
                }
            }
        }
    }
    EXPECT_GT(dropped, 0);
    EXPECT_GT(carried, 0);
}

// The grey plane of a four-channel image follows its mode: B, G, R with mode 1 equals R, G, B with mode 0.
TEST(Canny, FourChannelModeSelectsOrder) {
    TestImage rgba = shaded(50, 40, 4, 31);
    TestImage bgra = rgba;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) {
            std::swap(bgra.at(x, y, 0), bgra.at(x, y, 2));
        }
    }
    TestImage from_rgba(50, 40, 1), from_bgra(50, 40, 1);
    TESSELO::ImageData a = from_rgba.view(), b = from_bgra.view();
    TESSELO::canny(rgba.view(0), a, 20, 80);
    TESSELO::canny(bgra.view(1), b, 20, 80);
    EXPECT_EQ(from_rgba, from_bgra);
}

} // namespace
