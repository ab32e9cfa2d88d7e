/*
 * Tests the guided filter, both guided by its own input and by a separate image, against a
 * double-precision model built on OpenCV box means. picture makes the inputs, the filter writes
 * into a TestImage through its view, and expect_near_reference compares the colour channels with
 * reference_plane within one level and a fourth channel exactly. Other tests use inputs whose
 * answer follows from the formula, such as a constant guide. Refused arguments are checked through
 * the recorded log messages and an untouched destination.
 */
#include <tesselo/guided_filter.h>
#include <tesselo/resize.h>

#include "support/mask_log_recorder.h"
#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using mask_fixtures::LogRecorder;
using tesselo_test::TestImage;

// Brings bytes to a range of about 0 to 1, the range in which the eps values of these tests are
// meant: eps is compared with a variance of unit values, not of bytes.
constexpr float kUnit = 0.003921569f;

// The published filter on one plane, its window means from OpenCV's box filter in double precision
// (replicated border). With scale != 1 the statistics are taken on planes resized by the library's float
// bilinear resize, as the filter does.
cv::Mat reference_plane(const cv::Mat& p, const cv::Mat& guide, int radius, float scale, double eps) {
    // The window has side 2r + 1, is centred on the pixel and is normalised, so the result is a
    // mean. A radius of 0 gives a 1x1 window and returns the plane itself.
    const auto box = [](const cv::Mat& m, int r) {
        cv::Mat out;
        cv::boxFilter(m, out, CV_64F, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), true,
                      cv::BORDER_REPLICATE);
        return out;
    };
    // The planes pass through single precision because the library's resize takes floats. Both
    // temporaries are continuous, so their row strides, counted in floats, equal their widths.
    const auto resize = [](const cv::Mat& m, int w, int h) {
        cv::Mat src32, dst32(h, w, CV_32F), out;
        m.convertTo(src32, CV_32F);
        TESSELO::resize_bilinear_c1_float(src32.ptr<float>(), dst32.ptr<float>(), m.cols, m.rows, m.cols, w,
                                          h, w);
        dst32.convertTo(out, CV_64F);
        return out;
    };
    cv::Mat pw = p, iw = guide;
    int r = radius;
    if (scale != 1.0f) {
        // Adding 0.5 before the cast rounds to the nearest whole number: 77x51 at 0.25 gives 19.25
        // and 12.75, hence 19x13. The radius is scaled the same way, 8 becoming 2, so the window
        // spans about the same part of the picture.
        const int w = static_cast<int>(static_cast<float>(p.cols) * scale + 0.5f);
        const int h = static_cast<int>(static_cast<float>(p.rows) * scale + 0.5f);
        r = static_cast<int>(static_cast<float>(radius) * scale + 0.5f);
        pw = resize(p, w, h);
        iw = resize(guide, w, h);
    }
    const cv::Mat mean_i = box(iw, r), mean_p = box(pw, r);
    // Variance and covariance come from the mean of products minus the product of means, which
    // avoids a second pass over each window.
    const cv::Mat var = box(iw.mul(iw), r) - mean_i.mul(mean_i);
    const cv::Mat cov = box(iw.mul(pw), r) - mean_i.mul(mean_p);
    // The division is per element, and eps keeps the divisor above zero in flat areas. For a
    // self-guided plane, a variance of 0.09 with eps 0.01 gives a = 0.9 and keeps the edge, while
    // a variance far below eps gives a near 0 and leaves the local mean.
    const cv::Mat a = cov / (var + eps);
    const cv::Mat b = mean_p - a.mul(mean_i);
    cv::Mat mean_a = box(a, r), mean_b = box(b, r);
    if (scale != 1.0f) {
        // The coefficients are enlarged, not the filtered picture. Combining them with the
        // full-size guide afterwards brings back detail that the small planes have lost.
        mean_a = resize(mean_a, p.cols, p.rows);
        mean_b = resize(mean_b, p.cols, p.rows);
    }
    return mean_a.mul(guide) + mean_b;
}

// Multiplies by the float constant widened to double, so the model starts from the same rounded
// factor and not from an exact 1 / 255.
cv::Mat unit_plane(const TestImage& image, int channel) {
    cv::Mat plane(image.height(), image.width(), CV_64F);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            plane.at<double>(y, x) = image.at(x, y, channel) * static_cast<double>(kUnit);
        }
    }
    return plane;
}

// Filtered channels within one level of the reference (single against double precision can move a value
// across a whole number before truncation); a fourth channel byte for byte.
void expect_near_reference(const TestImage& out, const TestImage& src, const TestImage* guide, int radius,
                           float scale, float eps) {
    for (int c = 0; c < std::min(src.channels(), 3); ++c) {
        const cv::Mat p = unit_plane(src, c);
        // Without a guide the plane guides itself. A one-channel guide serves all colour channels;
        // otherwise channel c of the guide goes with channel c of the source.
        const cv::Mat g = guide == nullptr ? p : unit_plane(*guide, guide->channels() == 1 ? 0 : c);
        const cv::Mat q = reference_plane(p, g, radius, scale, eps);
        for (int y = 0; y < src.height(); ++y) {
            for (int x = 0; x < src.width(); ++x) {
                const double t = q.at<double>(y, x) * 255.0;
                // Clamps and then drops the fraction, so 127.9 expects 127. The tolerance of one
                // level below covers results on either side of such a step.
                const int expected = t < 0 ? 0 : t > 255 ? 255 : static_cast<int>(t);
                ASSERT_LE(std::abs(out.at(x, y, c) - expected), 1)
                    << "channel " << c << " at " << x << "," << y;
            }
        }
    }
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            // The loop body runs for four-channel images alone, where the last channel has to be a
            // plain copy.
            for (int c = 3; c < src.channels(); ++c) {
                ASSERT_EQ(out.at(x, y, c), src.at(x, y, c));
            }
        }
    }
}

// Texture on smooth ramps with a hard edge, so that both the smoothing and the edge keeping matter.
TestImage picture(int width, int height, int channels, uint32_t seed, int padding = 0) {
    TestImage image = TestImage::random(width, height, channels, seed, padding);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // The left half rises by c per column, so channel 0 is flat there, and the right
                // half falls by one per row. In channel 0 the top row jumps from 40 to 180 at the
                // middle. The random byte adds texture between -20 and 22.
                const int base = x < width / 2 ? 40 + x * c : 180 - y;
                image.at(x, y, c) =
                    static_cast<uint8_t>(std::clamp(base + image.at(x, y, c) / 6 - 20, 0, 255));
            }
        }
    }
    return image;
}

// One filter setup shared by the self and general tests; radius is given at full size, before
// scale is applied.
struct Case {
    int width, height, channels, radius;
    float scale, eps;
};

// Covers one, three and four channels at full size and at reduced scales, with odd sizes that do
// not divide evenly. The last case has radius 0, where each window is a single pixel, the variance
// is 0 and the input comes back.
const Case kCases[] = {
    {40, 30, 1, 2, 1.0f, 0.01f},   {41, 33, 3, 4, 1.0f, 0.001f}, {64, 48, 4, 3, 1.0f, 0.04f},
    {101, 100, 1, 6, 0.5f, 0.01f}, {77, 51, 4, 8, 0.25f, 0.02f}, {60, 45, 3, 0, 1.0f, 0.01f},
};

TEST(GuidedFilter, SelfMatchesReference) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.channels) + " r " + std::to_string(c.radius) + " s " +
                     std::to_string(c.scale));
        // Padding is used with several channels alone, because a padded one-channel image is
        // refused. Source and destination get different amounts, 3 and 5, so using one stride for
        // both would be noticed.
        TestImage src = picture(c.width, c.height, c.channels, c.width + c.channels, c.channels > 1 ? 3 : 0);
        TestImage dst(c.width, c.height, c.channels, c.channels > 1 ? 5 : 0);
        TESSELO::ImageData out = dst.view();
        TESSELO::guided_filter_self(src.view(), out, c.radius, c.scale, c.eps);
        expect_near_reference(dst, src, nullptr, c.radius, c.scale, c.eps);
        EXPECT_TRUE(dst.padding_intact());
    }
}

TEST(GuidedFilter, GeneralMatchesReference) {
    for (const Case& c : kCases) {
        // The second guide has at least three channels, so a one-channel source also meets a
        // three-channel guide, whose channel 0 is then expected to do the guiding.
        for (const int guide_channels : {1, std::max(c.channels, 3)}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                         std::to_string(c.channels) + " guide " + std::to_string(guide_channels));
            TestImage src = picture(c.width, c.height, c.channels, 3 * c.width, c.channels > 1 ? 2 : 0);
            TestImage guide =
                picture(c.width, c.height, guide_channels, 5 * c.height, guide_channels > 1 ? 4 : 0);
            TestImage dst(c.width, c.height, c.channels);
            TESSELO::ImageData out = dst.view();
            TESSELO::guided_filter_general(src.view(), guide.view(), out, c.radius, c.scale, c.eps);
            expect_near_reference(dst, src, &guide, c.radius, c.scale, c.eps);
        }
    }
}

// A window larger than the plane makes every window mean the identity: the variance vanishes, a is 0 and
// b the input, so the output stays within one level of it.
TEST(GuidedFilter, WindowLargerThanPlaneKeepsTheInput) {
    TestImage src = picture(30, 20, 3, 17);
    TestImage dst(30, 20, 3);
    TESSELO::ImageData out = dst.view();
    // Radius 25 means a window of 51, wider than both 30 and 20. The comparison is with the input
    // itself because reference_plane would average over the replicated border here.
    TESSELO::guided_filter_self(src.view(), out, 25, 1.0f, 0.01f);
    const std::vector<uint8_t> in = src.packed(), result = dst.packed();
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_LE(std::abs(result[i] - in[i]), 1) << "byte " << i;
    }
}

// Under a constant guide the coefficient a is 0, so the output is the source's window mean smoothed by a
// second window mean; the self filter keeps a constant image as it is.
TEST(GuidedFilter, ConstantGuide) {
    TestImage src = picture(50, 40, 1, 23);
    TestImage flat(50, 40, 1, 0, 128);
    TestImage dst(50, 40, 1);
    TESSELO::ImageData out = dst.view();
    TESSELO::guided_filter_general(src.view(), flat.view(), out, 3, 1.0f, 0.01f);
    const auto box = [](const cv::Mat& m) {
        cv::Mat o;
        cv::boxFilter(m, o, CV_64F, cv::Size(7, 7), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        return o;
    };
    // With a = 0, b is the window mean of the source, and the filter averages b once more. The 7x7
    // box matches the radius of 3 used in the call.
    const cv::Mat twice = box(box(unit_plane(src, 0)));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) {
            ASSERT_LE(std::abs(dst.at(x, y) - static_cast<int>(twice.at<double>(y, x) * 255.0)), 1);
        }
    }
    // 0 and 255 sit at the ends of the byte range, where a rounding error could wrap if it were
    // not clamped. One level of slack allows for a value such as 89.999 being cut to 89.
    for (const int value : {0, 90, 255}) {
        TestImage constant(33, 21, 4, 0, static_cast<uint8_t>(value));
        TestImage result(33, 21, 4);
        TESSELO::ImageData view = result.view();
        TESSELO::guided_filter_self(constant.view(), view, 4, 1.0f, 0.01f);
        for (const uint8_t byte : result.packed()) {
            ASSERT_LE(std::abs(byte - value), 1);
        }
    }
}

// Alpha survives byte for byte, whatever the filter does to colour.
TEST(GuidedFilter, AlphaIsKeptByteForByte) {
    // The alpha values are random too, so neither a constant nor a smoothed alpha would match.
    TestImage src = TestImage::random(80, 60, 4, 99, 8);
    TestImage guide = TestImage::random(80, 60, 3, 98);
    // At 0.5 the statistics come from a 40x30 plane, yet alpha still has to be taken from the
    // full-size source.
    for (const float scale : {1.0f, 0.5f}) {
        TestImage self(80, 60, 4, 2), general(80, 60, 4);
        TESSELO::ImageData a = self.view(), b = general.view();
        TESSELO::guided_filter_self(src.view(), a, 5, scale, 0.02f);
        TESSELO::guided_filter_general(src.view(), guide.view(), b, 5, scale, 0.02f);
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 80; ++x) {
                ASSERT_EQ(self.at(x, y, 3), src.at(x, y, 3));
                ASSERT_EQ(general.at(x, y, 3), src.at(x, y, 3));
            }
        }
    }
}

TEST(GuidedFilter, RefusedGeometryWritesNothing) {
    LogRecorder log;
    // Each row breaks one rule of the accepted geometry and is named after it. The heights are 16
    // throughout, so widths, channels, padding, radius and scale are what vary.
    const struct {
        const char* name;
        int src_w, src_c, src_pad, dst_w, dst_c, dst_pad, guide_w, guide_c, guide_pad, radius;
        // At 0.01, 20 columns give 0.2 + 0.5, which truncates to 0. Casting a NaN or a size near
        // 1e31 to int has no defined result in C++, so such scales have to be caught before the
        // cast.
        float scale;
    } cases[] = {
        {"destination narrower", 20, 3, 0, 19, 3, 0, 20, 3, 0, 2, 1.0f},
        {"destination channels", 20, 3, 0, 20, 4, 0, 20, 3, 0, 2, 1.0f},
        {"guide narrower", 20, 3, 0, 20, 3, 0, 19, 3, 0, 2, 1.0f},
        {"padded one-channel source", 20, 1, 4, 20, 1, 4, 20, 1, 0, 2, 1.0f},
        {"padded one-channel destination", 20, 1, 0, 20, 1, 2, 20, 1, 0, 2, 1.0f},
        {"padded one-channel guide", 20, 3, 0, 20, 3, 0, 20, 1, 4, 2, 1.0f},
        {"two-channel guide for three channels", 20, 3, 0, 20, 3, 0, 20, 2, 0, 2, 1.0f},
        {"five channels", 20, 5, 0, 20, 5, 0, 20, 1, 0, 2, 1.0f},
        {"negative radius", 20, 3, 0, 20, 3, 0, 20, 3, 0, -1, 1.0f},
        {"scale leaves no pixel", 20, 3, 0, 20, 3, 0, 20, 3, 0, 2, 0.01f},
        {"negative scale", 20, 3, 0, 20, 3, 0, 20, 3, 0, 2, -1.0f},
        {"scale not a number", 20, 1, 0, 20, 1, 0, 20, 1, 0, 2, std::numeric_limits<float>::quiet_NaN()},
        {"scale beyond any size", 20, 3, 0, 20, 3, 0, 20, 3, 0, 2, 1e30f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage src = TestImage::random(c.src_w, 16, c.src_c, 1, c.src_pad);
        TestImage guide = TestImage::random(c.guide_w, 16, c.guide_c, 2, c.guide_pad);
        TestImage dst(c.dst_w, 16, c.dst_c, c.dst_pad, 0x44);
        // The snapshot is a separate copy, taken before the call, so comparing with it reveals a
        // destination that was partly written.
        const TestImage before = dst;
        TESSELO::ImageData out = dst.view();
        log.clear();
        TESSELO::guided_filter_general(src.view(), guide.view(), out, c.radius, c.scale, 0.01f);
        // The whole list is compared, so a second message for the same call fails the test as well
        // as a missing one.
        EXPECT_EQ(log.seen(), std::vector<std::string>{"input and output mismatch!"});
        EXPECT_EQ(dst, before);
        EXPECT_TRUE(dst.padding_intact());
        // The word "guide" in a case name steers the test: those rows have a valid source and
        // destination, which the self filter would accept. A new case about the guide needs the
        // word in its name, and other cases must avoid it.
        if (std::string(c.name).find("guide") == std::string::npos) {
            log.clear();
            TESSELO::guided_filter_self(src.view(), out, c.radius, c.scale, 0.01f);
            EXPECT_EQ(log.seen(), std::vector<std::string>{"input and output mismatch!"});
            EXPECT_EQ(dst, before);
        }
    }
}

// A guide with another channel count than the source is accepted: one-channel guide for colour, and a
// four-channel guide for a one-channel source (its channel 0 guides).
TEST(GuidedFilter, GuideChannelCountMayDiffer) {
    LogRecorder log;
    TestImage grey = picture(40, 30, 1, 61);
    TestImage rgba_guide = picture(40, 30, 4, 62, 4);
    TestImage dst(40, 30, 1);
    TESSELO::ImageData out = dst.view();
    TESSELO::guided_filter_general(grey.view(), rgba_guide.view(), out, 3, 1.0f, 0.01f);
    // An empty log tells an accepted call from a refused one before the pixels are compared.
    EXPECT_TRUE(log.seen().empty());
    // The model gets channel 0 of the guide alone, so a filter that mixed the four guide channels
    // or read another one would drift from it.
    cv::Mat q = reference_plane(unit_plane(grey, 0), unit_plane(rgba_guide, 0), 3, 1.0f, 0.01);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_LE(
                std::abs(dst.at(x, y) - std::clamp(static_cast<int>(q.at<double>(y, x) * 255.0), 0, 255)), 1);
        }
    }
}

} // namespace
