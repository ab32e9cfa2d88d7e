#include <tesselo/color.h>
#include <tesselo/fast.h>

#include "support/mask_log_recorder.h"
#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using mask_fixtures::LogRecorder;
using TESSELO::KeyPoint;
using tesselo_test::TestImage;

constexpr int kDx[16] = {0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1};
constexpr int kDy[16] = {3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1, 0, 1, 2, 3};

std::vector<KeyPoint> detect(TestImage& image, int threshold, bool nonmax, const uint8_t* mask = nullptr,
                             int mode = 0) {
    std::vector<KeyPoint> keypoints{{1, 2, 3.0f}};
    TESSELO::fast_9_16(image.data(), keypoints, image.width(), image.height(), image.channels(),
                       image.stride(), mode, threshold, nonmax, mask);
    return keypoints;
}

// The detector from its definition, one pixel at a time over the whole plane: the segment test walked
// around the circle, the score as the largest threshold that still passes (found by trying them all), and
// suppression against the eight neighbours' scores.
std::vector<KeyPoint> reference_fast(const std::vector<uint8_t>& grey, int w, int h, int threshold,
                                     bool nonmax, const uint8_t* mask) {
    const int t = std::clamp(threshold, 0, 255);
    const auto corner_at = [&](int x, int y, int th) {
        const int v = grey[y * w + x];
        for (const int sign : {-1, 1}) {
            int run = 0;
            for (int k = 0; k < 25; ++k) {
                const int c = grey[(y + kDy[k % 16]) * w + x + kDx[k % 16]];
                run = sign * (c - v) > th ? run + 1 : 0;
                if (run >= 9) {
                    return true;
                }
            }
        }
        return false;
    };
    std::vector<int> score(grey.size(), 0);
    std::vector<bool> corner(grey.size(), false);
    for (int y = 3; y < h - 3; ++y) {
        for (int x = 3; x < w - 3; ++x) {
            if ((mask == nullptr || mask[y * w + x] != 0) && corner_at(x, y, t)) {
                corner[y * w + x] = true;
                int s = t;
                while (s < 255 && corner_at(x, y, s + 1)) {
                    ++s;
                }
                score[y * w + x] = nonmax ? s : 0;
            }
        }
    }
    std::vector<KeyPoint> out;
    for (int y = 3; y < h - 3; ++y) {
        for (int x = 3; x < w - 3; ++x) {
            const int i = y * w + x;
            if (!corner[i]) {
                continue;
            }
            bool keep = true;
            for (int dy = -1; dy <= 1 && nonmax; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    keep = keep && ((dx == 0 && dy == 0) || score[i] > score[i + dy * w + dx]);
                }
            }
            if (keep) {
                out.push_back(KeyPoint{x, y, static_cast<float>(score[i])});
            }
        }
    }
    return out;
}

// Smooth texture with flat areas and blobs: plenty of corners of every score, and long runs of pixels that
// the prefilter rejects.
TestImage textured(int width, int height, uint32_t seed, int channels = 1, int padding = 0) {
    TestImage image = TestImage::random(width, height, channels, seed, padding);
    cv::Mat noise(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y) {
        std::copy_n(image.row(y), image.row_bytes(), noise.ptr<uint8_t>(y));
    }
    cv::GaussianBlur(noise, noise, cv::Size(5, 5), 1.5);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int i = 0; i < image.row_bytes(); ++i) {
            const int v = noise.ptr<uint8_t>(y)[i];
            row[i] = static_cast<uint8_t>((v - 128) * 4 / 3 + 128 +
                                          ((i / channels / 8 + y / 8) % 3 == 0 ? 40 : 0));
        }
    }
    return image;
}

TEST(Fast, SingleBrightPixel) {
    TestImage image(15, 13, 1, 0, 0);
    image.at(7, 6) = 200;
    EXPECT_EQ(detect(image, 20, true), (std::vector<KeyPoint>{{7, 6, 199.0f}}));
    EXPECT_EQ(detect(image, 20, false), (std::vector<KeyPoint>{{7, 6, 0.0f}}));
}

// Arcs of darker circle pixels starting anywhere on the circle (wrapping past index 15): nine make a
// corner, eight do not; a pixel exactly at v - t is not darker.
TEST(Fast, ArcLengthAndThresholdEquality) {
    const struct {
        int length;
        int value;
        bool corner;
    } cases[] = {{9, 60, true},  {8, 60, false}, {16, 60, true},
                 {9, 80, false}, {9, 79, true},  {12, 81, false}};
    for (const auto& c : cases) {
        for (int start = 0; start < 16; ++start) {
            TestImage image(9, 9, 1, 0, 100);
            for (int i = 0; i < c.length; ++i) {
                const int k = (start + i) % 16;
                image.at(4 + kDx[k], 4 + kDy[k]) = static_cast<uint8_t>(c.value);
            }
            const std::vector<KeyPoint> found = detect(image, 20, false);
            EXPECT_EQ(found.size(), c.corner ? 1u : 0u)
                << "arc of " << c.length << " at " << c.value << " from " << start;
        }
    }
    // The same with brighter pixels, exactly at v + t and one above.
    for (const auto& [value, corner] : {std::pair{120, false}, std::pair{121, true}}) {
        TestImage image(9, 9, 1, 0, 100);
        for (int k = 5; k < 14; ++k) {
            image.at(4 + kDx[k], 4 + kDy[k]) = static_cast<uint8_t>(value);
        }
        EXPECT_EQ(detect(image, 20, false).size(), corner ? 1u : 0u) << value;
    }
}

TEST(Fast, ThresholdIsClamped) {
    TestImage image = textured(64, 48, 3);
    EXPECT_EQ(detect(image, -7, true), detect(image, 0, true));
    EXPECT_EQ(detect(image, 300, true), detect(image, 255, true));
    EXPECT_EQ(detect(image, 300, false), detect(image, 255, false));
}

TEST(Fast, SmallImagesGiveNothing) {
    for (const auto& [w, h] : {std::pair{6, 20}, std::pair{20, 6}, std::pair{1, 1}, std::pair{0, 9}}) {
        TestImage image = TestImage::random(std::max(w, 1), std::max(h, 1), 1, 5);
        std::vector<KeyPoint> keypoints{{1, 1, 1.0f}};
        TESSELO::fast_9_16(image.data(), keypoints, w, h, 1, w, 0, 10, true, nullptr);
        EXPECT_TRUE(keypoints.empty()) << w << "x" << h;
    }
}

TEST(Fast, RefusedImagesLeaveKeypointsAlone) {
    LogRecorder log;
    TestImage two = TestImage::random(20, 20, 2, 1);
    TestImage padded = TestImage::random(20, 20, 1, 2, 4);
    TestImage five = TestImage::random(20, 20, 5, 3);
    for (TestImage* image : {&two, &padded, &five}) {
        log.clear();
        EXPECT_EQ(detect(*image, 10, true), (std::vector<KeyPoint>{{1, 2, 3.0f}}));
        EXPECT_EQ(log.seen(), std::vector<std::string>{"input channels error!\n"});
    }
}

// OpenCV's FAST (9 of 16) on the same grey images: the same corners, positions and scores, with and
// without suppression. Textured images of several widths exercise the vector prefilter and its tail.
TEST(Fast, SameCornersAndScoresAsOpenCv) {
    const struct {
        int width, height, threshold;
    } cases[] = {{64, 48, 10}, {200, 150, 20}, {37, 29, 5}, {23, 7, 15}, {7, 7, 3}, {511, 97, 40}};
    for (const auto& c : cases) {
        for (const bool nonmax : {true, false}) {
            for (const bool noise : {true, false}) {
                SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " t " +
                             std::to_string(c.threshold) + (nonmax ? " nonmax" : "") +
                             (noise ? " noise" : ""));
                TestImage image = noise ? TestImage::random(c.width, c.height, 1, c.width)
                                        : textured(c.width, c.height, c.height);
                const std::vector<KeyPoint> ours = detect(image, c.threshold, nonmax);
                cv::Mat mat(c.height, c.width, CV_8UC1, image.data(), image.stride());
                std::vector<cv::KeyPoint> theirs;
                cv::FAST(mat, theirs, c.threshold, nonmax, cv::FastFeatureDetector::TYPE_9_16);
                std::vector<KeyPoint> converted;
                for (const cv::KeyPoint& k : theirs) {
                    converted.push_back(
                        KeyPoint{static_cast<int>(k.pt.x), static_cast<int>(k.pt.y), k.response});
                }
                const auto order = [](const KeyPoint& a, const KeyPoint& b) {
                    return a.y != b.y ? a.y < b.y : a.x < b.x;
                };
                std::sort(converted.begin(), converted.end(), order);
                EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end(), order));
                EXPECT_EQ(ours, converted);
                if (c.width >= 64) {
                    EXPECT_FALSE(ours.empty());
                }
                EXPECT_EQ(ours,
                          reference_fast(image.packed(), c.width, c.height, c.threshold, nonmax, nullptr));
            }
        }
    }
}

// A mask decides which pixels are tested at all, so a masked-out neighbour does not suppress a corner.
// (OpenCV filters its keypoints by the mask after suppression instead, so it is no oracle here.)
TEST(Fast, MaskSelectsTestedPixels) {
    TestImage image = textured(120, 90, 77);
    const std::vector<uint8_t> zeros(120 * 90, 0);
    EXPECT_TRUE(detect(image, 10, true, zeros.data()).empty());
    const std::vector<uint8_t> ones(120 * 90, 1);
    EXPECT_EQ(detect(image, 10, true, ones.data()), detect(image, 10, true));
    TestImage mask = TestImage::random_mask(120, 90, 78, 70);
    for (const bool nonmax : {true, false}) {
        EXPECT_EQ(detect(image, 10, nonmax, mask.data()),
                  reference_fast(image.packed(), 120, 90, 10, nonmax, mask.data()));
    }
}

// Colour images are turned grey first: R, G, B and B, G, R, A (mode 1) give the corners of their grey plane.
TEST(Fast, ColourImagesUseTheirGreyPlane) {
    TestImage rgb = textured(90, 70, 5, 3, 2);
    TestImage bgra(90, 70, 4, 6);
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 90; ++x) {
            bgra.at(x, y, 0) = rgb.at(x, y, 2);
            bgra.at(x, y, 1) = rgb.at(x, y, 1);
            bgra.at(x, y, 2) = rgb.at(x, y, 0);
            bgra.at(x, y, 3) = static_cast<uint8_t>(x * y);
        }
    }
    TestImage grey(90, 70, 1);
    TESSELO::rgb2gray(rgb.data(), grey.data(), 90, 70, rgb.stride(), grey.stride());
    const std::vector<KeyPoint> expected = detect(grey, 8, true);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(detect(rgb, 8, true), expected);
    EXPECT_EQ(detect(bgra, 8, true, nullptr, 1), expected);
}

} // namespace
