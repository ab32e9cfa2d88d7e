/*
 * Checks three steps of an object detector: turning a picture into a letterboxed float tensor,
 * turning raw prediction rows into boxes with overlapping ones removed, and building a table of
 * anchors. Expected values come from the library's own resize, from hand-worked numbers, from
 * OpenCV's suppression and from a loop spelled out in the test. Small helpers wrap the long
 * library calls so that cases can be written as tables. Tensors and anchor tables start out filled
 * with a sentinel, which makes a refused call or a write past the end visible.
 */
#include <tesselo/object_detection.h>
#include <tesselo/resize.h>

#include "../src/nms.h"
#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using TESSELO::BBox;
using tesselo_test::TestImage;

// Lies outside the results expected here, so an entry that still holds it was not written.
constexpr float kSentinel = -12345.0f;
// Ordered comparisons with NaN are false, so a NaN score cannot win a maximum found with > and a
// NaN confidence cannot pass a >= test.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------------------------------------
// object_detetion_preprocess

struct Tensor {
    int width;
    int height;
    std::vector<float> values;

    // The product is computed in size_t from the first factor on, so neither dimension may be
    // negative: it would turn into a huge count. With the sentinel as start value, the area
    // outside the picture reads 0 only if the library wrote that 0.
    Tensor(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h * 3, kSentinel) {}
    // Planar keeps one whole plane per channel, interleaved keeps a pixel's three channels side by
    // side. In a 4x4 tensor (1, 2) is pixel 2 * 4 + 1 = 9, so channel 1 sits at 16 + 9 = 25 when
    // planar and at 9 * 3 + 1 = 28 when interleaved. Indices are not range-checked.
    float at(int x, int y, int c, bool planar) const {
        const size_t i = static_cast<size_t>(y) * width + x;
        return planar ? values[c * static_cast<size_t>(width) * height + i] : values[i * 3 + c];
    }
};

// The defaults pass byte values through unchanged; mean 0 and std 1 would be neutral even with
// normalise on. A test sets only what it varies.
struct Options {
    bool planar = true;
    bool normalise = false;
    bool keep_order = true;
    float mean[3] = {0, 0, 0};
    float std[3] = {1, 1, 1};
};

// scale is a local copy that the library overwrites, so the sentinel default comes back when the
// call returns without setting it.
float preprocess(TestImage& image, Tensor& tensor, const Options& o, int mode = 0, float scale = kSentinel) {
    TESSELO::object_detetion_preprocess(image.view(mode), tensor.width, tensor.height, tensor.values.data(),
                                        scale, o.mean, o.std, o.planar, o.normalise, o.keep_order);
    return scale;
}

// The resized picture the tensor must hold: the library's own bilinear resize, as three bytes per pixel.
std::vector<uint8_t> resized_bytes(const TestImage& image, int rw, int rh, int mode) {
    std::vector<uint8_t> out(static_cast<size_t>(rw) * rh * 3);
    // Only the four-channel resize takes the mode; for three channels the argument has no effect
    // here.
    if (image.channels() == 3) {
        // The source is read with its own stride, while the result is packed at rw * 3 bytes per
        // row, the layout expect_letterbox indexes by.
        TESSELO::resize_bilinear_c3(image.data(), out.data(), image.width(), image.height(), image.stride(),
                                    rw, rh, rw * 3);
    } else {
        TESSELO::resize_bilinear_c4_to_c3(image.data(), out.data(), image.width(), image.height(),
                                          image.stride(), rw, rh, rw * 3, mode);
    }
    return out;
}

// Checks the whole tensor: the resized picture in the top-left rw x rh corner, 0 everywhere else.
void expect_letterbox(const Tensor& tensor, const std::vector<uint8_t>& resized, int rw, int rh,
                      const Options& o) {
    for (int y = 0; y < tensor.height; ++y) {
        for (int x = 0; x < tensor.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                float want = 0.0f;
                if (x < rw && y < rh) {
                    // Reversal swaps the source byte only: channel 0 then takes byte 2. Mean and
                    // std below are still picked by the output channel c, not by the byte.
                    const int byte = o.keep_order ? c : 2 - c;
                    want = resized[(static_cast<size_t>(y) * rw + x) * 3 + byte];
                    if (o.normalise) {
                        // Multiplies by the reciprocal instead of dividing, because the two can
                        // differ in the last bit and the comparison below is exact.
                        want = (want - o.mean[c]) * (1.0f / o.std[c]);
                    }
                }
                // ASSERT leaves this helper at the first wrong value instead of reporting each
                // one. It does not end the calling test, which goes on with its next check.
                ASSERT_EQ(tensor.at(x, y, c, o.planar), want) << x << "," << y << " channel " << c;
            }
        }
    }
}

// The scale is the larger of iw / tw and ih / th, so the whole picture fits, and both sides are
// divided by it. For 1000x500 into 640x640 that is max(1.5625, 0.78125) = 1.5625, giving 640x320.
TEST(Preprocess, LetterboxesIntoTheTopLeftCorner) {
    struct Case {
        int iw, ih, channels, tw, th;
        float scale;
        int rw, rh;
    };
    const Case cases[] = {
        {1000, 500, 3, 640, 640, 1.5625f, 640, 320}, // wide downscale: rows 320 .. 639 stay 0
        {300, 300, 3, 640, 640, 0.46875f, 640, 640}, // upscale fills the whole tensor
        {500, 1000, 4, 320, 320, 3.125f, 160, 320},  // tall, four channels
        {64, 48, 4, 64, 48, 1.0f, 64, 48},           // same size
        {90, 30, 3, 40, 50, 2.25f, 40, 13},          // 30 / 2.25 = 13.3 rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iw) + "x" + std::to_string(c.ih) + " -> " + std::to_string(c.tw) + "x" +
                     std::to_string(c.th));
        TestImage image = TestImage::random(c.iw, c.ih, c.channels, 5, 3);
        Tensor tensor(c.tw, c.th);
        Options o;
        // The scales in the table are exact binary fractions, such as 1.5625 = 25 / 16, so plain
        // equality is enough.
        EXPECT_EQ(preprocess(image, tensor, o), c.scale);
        expect_letterbox(tensor, resized_bytes(image, c.rw, c.rh, 0), c.rw, c.rh, o);
    }
}

TEST(Preprocess, LayoutOrderNormalisationAndMode) {
    TestImage rgb = TestImage::random(50, 40, 3, 8);
    TestImage rgba = TestImage::random(50, 40, 4, 9, 2);
    // The three low bits run through the eight combinations: flags 5 (binary 101) is planar and
    // normalised with the channel order reversed.
    for (int flags = 0; flags < 8; ++flags) {
        Options o;
        o.planar = flags & 1;
        o.keep_order = flags & 2;
        o.normalise = flags & 4;
        o.mean[0] = 123.675f, o.mean[1] = 116.28f, o.mean[2] = 103.53f;
        o.std[0] = 58.395f, o.std[1] = 57.12f, o.std[2] = 57.375f;
        SCOPED_TRACE("planar " + std::to_string(o.planar) + " keep order " + std::to_string(o.keep_order) +
                     " normalise " + std::to_string(o.normalise));
        Tensor tensor(32, 32);
        EXPECT_EQ(preprocess(rgb, tensor, o), 50.0f / 32.0f);
        // The scale is 50 / 32 = 1.5625 and 40 / 1.5625 = 25.6 is cut to 25 rows, so rows 25 to 31
        // must be 0, also when normalising: the fill is not shifted by the mean.
        expect_letterbox(tensor, resized_bytes(rgb, 32, 25, 0), 32, 25, o);
        // The same mode goes to the image view and to the reference resize, so the tensor has to
        // follow the mode it was given.
        for (int mode : {0, 1}) {
            Tensor t4(32, 32);
            preprocess(rgba, t4, o, mode);
            expect_letterbox(t4, resized_bytes(rgba, 32, 25, mode), 32, 25, o);
        }
    }
}

TEST(Preprocess, ReversedOrderWritesTheBytesBackwards) {
    // A picture of one colour keeps that colour when resized, so the expected values are plain
    // constants and do not rest on expect_letterbox. 8x8 into 4x4 fills the tensor, so any pixel
    // would serve.
    TestImage image(8, 8, 3);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            image.at(x, y, 0) = 10, image.at(x, y, 1) = 20, image.at(x, y, 2) = 30;
        }
    }
    for (bool planar : {true, false}) {
        Options o;
        o.planar = planar;
        o.keep_order = false;
        Tensor tensor(4, 4);
        preprocess(image, tensor, o);
        EXPECT_EQ(tensor.at(1, 2, 0, planar), 30.0f);
        EXPECT_EQ(tensor.at(1, 2, 1, planar), 20.0f);
        EXPECT_EQ(tensor.at(1, 2, 2, planar), 10.0f);
    }
}

TEST(Preprocess, RefusedInputsWriteNothing) {
    struct Case {
        std::string name;
        int channels, iw, ih, tw, th;
        bool normalise;
        // Becomes the first channel's std; it matters only in the case that normalises.
        float std0;
    };
    const Case cases[] = {
        {"one channel", 1, 8, 8, 4, 4, false, 1},        {"two channels", 2, 8, 8, 4, 4, false, 1},
        {"five channels", 5, 8, 8, 4, 4, false, 1},      {"zero channels", 0, 8, 8, 4, 4, false, 1},
        {"negative channels", -3, 8, 8, 4, 4, false, 1}, {"zero std", 3, 8, 8, 4, 4, true, 0},
        {"empty image", 3, 0, 8, 4, 4, false, 1},        {"empty tensor", 3, 8, 8, 0, 4, false, 1},
        {"negative tensor", 3, 8, 8, 4, -2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The storage is built with at least one column and one channel, and the bad values are
        // put into the view afterwards. The view thus describes an impossible picture while real
        // memory stays behind it.
        TestImage image = TestImage::random(std::max(c.iw, 1), c.ih, std::max(c.channels, 1), 2);
        TESSELO::ImageData view = image.view();
        view.width = c.iw;
        view.channels = c.channels;
        // A 4x4 tensor needs 48 floats; the spare ones would also show a stray write.
        std::vector<float> tensor(64, kSentinel);
        float scale = kSentinel;
        const float mean[3] = {0, 0, 0};
        const float std[3] = {c.std0, 1, 1};
        // Calls the library directly because the Tensor helper cannot be built with a height of
        // -2.
        TESSELO::object_detetion_preprocess(view, c.tw, c.th, tensor.data(), scale, mean, std, true,
                                            c.normalise, true);
        // A refused call must leave the scale alone too, so a caller can detect refusal by
        // presetting it.
        EXPECT_EQ(scale, kSentinel);
        EXPECT_TRUE(std::all_of(tensor.begin(), tensor.end(), [](float v) { return v == kSentinel; }));
    }
    // A zero std does not matter when nothing is normalised.
    TestImage image = TestImage::random(8, 8, 3, 2);
    // normalise stays false here, so the zero in std[1] is not used and the call must succeed with
    // a scale of 8 / 4 = 2.
    Options o;
    o.std[1] = 0;
    Tensor tensor(4, 4);
    EXPECT_EQ(preprocess(image, tensor, o), 2.0f);
}

// ---------------------------------------------------------------------------------------------------------
// object_detetion_postprocess

// One prediction row: centre, size, objectness, class scores.
std::vector<float> row(float cx, float cy, float w, float h, float objectness, std::vector<float> scores) {
    std::vector<float> r = {cx, cy, w, h, objectness};
    r.insert(r.end(), scores.begin(), scores.end());
    return r;
}

std::vector<BBox> postprocess(const std::vector<std::vector<float>>& rows, int classes, float score_threshold,
                              float overlap_threshold) {
    // Rows are laid end to end, 5 + classes floats each. The library gets only a pointer and a row
    // count, so each row must carry exactly that many scores or the later ones would be read out
    // of step.
    std::vector<float> flat;
    for (const auto& r : rows) {
        flat.insert(flat.end(), r.begin(), r.end());
    }
    std::vector<BBox> boxes(3); // stale content that must go
    TESSELO::object_detetion_postprocess(flat.data(), static_cast<int32_t>(rows.size()), classes, boxes,
                                         score_threshold, overlap_threshold);
    return boxes;
}

// Corners are truncated to whole numbers and compare exactly; the score is a product such as 0.8 *
// 0.9 and needs a rounding tolerance.
void expect_box(const BBox& b, float x1, float y1, float x2, float y2, float score, int label) {
    EXPECT_EQ(b.x1, x1);
    EXPECT_EQ(b.y1, y1);
    EXPECT_EQ(b.x2, x2);
    EXPECT_EQ(b.y2, y2);
    EXPECT_FLOAT_EQ(b.score, score);
    EXPECT_EQ(b.label, label);
}

// Results come out by class and then by falling score, not in input order: the second row (class
// 0) is first, followed by the class 1 boxes with 0.72 and 0.4. Truncation goes towards zero, so
// -2.6 becomes -2 and not -3.
TEST(Postprocess, DecodesBestClassAndTruncatedCorners) {
    const auto boxes = postprocess({row(50, 40, 21, 11, 0.8f, {0.1f, 0.9f, 0.3f}),
                                    row(2.4f, -3, 10, 4, 1, {0.5f, 0.2f, 0.5f}), // equal maxima: first wins
                                    row(100, 100, 8, 8, 1, {kNaN, 0.4f, 0.2f})}, // a NaN score is ignored
                                   3, 0.1f, 0.5f);
    ASSERT_EQ(boxes.size(), 3u);
    expect_box(boxes[0], -2, -5, 7, -1, 0.5f, 0);   // trunc(-2.6) = -2, trunc(-5) = -5, trunc(7.4) = 7
    expect_box(boxes[1], 39, 34, 60, 45, 0.72f, 1); // 39.5, 34.5, 60.5, 45.5 truncated
    expect_box(boxes[2], 96, 96, 104, 104, 0.4f, 1);
}

// A confidence equal to the threshold passes: 0.25 survives 0.25 but not 0.2500001. At 0 and
// below, the two rows with confidence 0 pass as well, which makes 3. The boxes lie 40 apart, so
// suppression does not change the counts.
TEST(Postprocess, ScoreThresholdAndNonPositiveScores) {
    const std::vector<std::vector<float>> rows = {
        row(10, 10, 4, 4, 0.5f, {0.5f, 0.1f}), // conf 0.25
        row(50, 50, 4, 4, 1, {0, -1}),         // all scores at most 0: conf 0, class 0
        row(90, 90, 4, 4, kNaN, {0.9f, 0.1f}), // NaN objectness never passes
        row(130, 130, 4, 4, 1, {kNaN, kNaN}),  // conf 0
    };
    struct Case {
        float threshold;
        size_t count;
    };
    for (const Case& c :
         {Case{0.25f, 1}, Case{0.2500001f, 0}, Case{0.0f, 3}, Case{-1.0f, 3}, Case{0.1f, 1}}) {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold));
        const auto boxes = postprocess(rows, 2, c.threshold, 0.5f);
        EXPECT_EQ(boxes.size(), c.count);
        for (const BBox& b : boxes) {
            // Rows without a positive score still report class 0, the same label as the genuine
            // winner in the first row.
            EXPECT_EQ(b.label, 0);
        }
    }
}

// A box is removed only when its IoU with a kept, better one is strictly above the threshold.
// Hence identical boxes (IoU 1) both survive at 1, touching boxes (IoU 0) survive at 0, and a
// negative threshold leaves just the best box, however far apart they are.
TEST(Postprocess, SuppressionCases) {
    struct Case {
        std::string name;
        std::vector<std::vector<float>> rows;
        float overlap;
        // Listed best first, the order in which survivors are returned, whatever the input order
        // was.
        std::vector<float> kept_scores;
    };
    const Case cases[] = {
        {"identical, below 1",
         {row(20, 20, 10, 10, 0.9f, {1}), row(20, 20, 10, 10, 0.8f, {1})},
         0.99f,
         {0.9f}},
        {"identical, threshold 1",
         {row(20, 20, 10, 10, 0.9f, {1}), row(20, 20, 10, 10, 0.8f, {1})},
         1,
         {0.9f, 0.8f}},
        {"touching, threshold 0",
         {row(5, 5, 10, 10, 0.7f, {1}), row(15, 5, 10, 10, 0.9f, {1})},
         0,
         {0.9f, 0.7f}},
        {"touching, negative", {row(5, 5, 10, 10, 0.7f, {1}), row(15, 5, 10, 10, 0.9f, {1})}, -0.1f, {0.9f}},
        {"far apart, negative",
         {row(5, 5, 10, 10, 0.7f, {1}), row(500, 5, 10, 10, 0.9f, {1}), row(5, 500, 10, 10, 0.8f, {1})},
         -0.1f,
         {0.9f}},
        // IoU of [0,10]x[0,10] and [5,15]x[0,10] is 50 / 150 = 1/3.
        {"third, kept at 0.34",
         {row(5, 5, 10, 10, 0.9f, {1}), row(10, 5, 10, 10, 0.8f, {1})},
         0.34f,
         {0.9f, 0.8f}},
        {"third, removed at 0.33",
         {row(5, 5, 10, 10, 0.9f, {1}), row(10, 5, 10, 10, 0.8f, {1})},
         0.33f,
         {0.9f}},
        // IoU 7/13 between neighbours, 1/4 between the outer two: the second box is removed by the first, so
        // it cannot remove the third.
        {"chain",
         {row(10, 5, 10, 10, 0.9f, {1}), row(13, 5, 10, 10, 0.8f, {1}), row(16, 5, 10, 10, 0.7f, {1})},
         0.5f,
         {0.9f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One class and a score threshold of 0 let each row reach suppression. The class score is
        // 1, so the objectness comes back unchanged and the scores can be compared exactly.
        const auto boxes = postprocess(c.rows, 1, 0.0f, c.overlap);
        std::vector<float> scores;
        for (const BBox& b : boxes) {
            scores.push_back(b.score);
        }
        EXPECT_EQ(scores, c.kept_scores);
    }
}

// Four boxes share one place, two of class 0 and two of class 2. Each class keeps its own best
// there (0.8 and 0.9), the separate class 2 box at 60 stays, and class 1 contributes nothing.
TEST(Postprocess, GroupsByClassAndNeverSuppressesAcrossClasses) {
    const auto boxes =
        postprocess({row(20, 20, 10, 10, 1, {0, 0, 0.6f}), row(20, 20, 10, 10, 1, {0.5f, 0, 0}),
                     row(20, 20, 10, 10, 1, {0, 0, 0.9f}), row(60, 60, 10, 10, 1, {0, 0, 0.7f}),
                     row(20, 20, 10, 10, 1, {0.8f, 0, 0})},
                    3, 0.1f, 0.5f);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].label, 0);
    EXPECT_FLOAT_EQ(boxes[0].score, 0.8f);
    EXPECT_EQ(boxes[1].label, 2);
    EXPECT_FLOAT_EQ(boxes[1].score, 0.9f);
    EXPECT_EQ(boxes[2].label, 2);
    EXPECT_FLOAT_EQ(boxes[2].score, 0.7f);
}

TEST(Postprocess, NoClassesGivesNoBoxes) {
    const std::vector<float> rows = {10, 10, 4, 4, 1, 10, 10, 4, 4, 1};
    for (int classes : {0, -1}) {
        // Starts with two boxes so that an early return without clearing the output would be
        // noticed.
        std::vector<BBox> boxes(2);
        TESSELO::object_detetion_postprocess(rows.data(), 2, classes, boxes, 0.0f, 0.5f);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST(Nms, MatchesOpenCVOnRandomBoxes) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> pos(0, 200), size(5, 60);
    for (float overlap : {0.0f, 0.2f, 0.45f, 0.7f, 1.0f}) {
        for (int trial = 0; trial < 20; ++trial) {
            const int n = 1 + static_cast<int>(rng() % 150);
            std::vector<BBox> boxes;
            std::vector<cv::Rect2d> rects;
            std::vector<float> scores;
            for (int i = 0; i < n; ++i) {
                // Whole-number coordinates keep areas and intersections exact in both float and
                // double, so rounding in them cannot make the two implementations disagree.
                const float x = std::trunc(pos(rng)), y = std::trunc(pos(rng));
                const float w = std::trunc(size(rng)), h = std::trunc(size(rng));
                // Distinct scores: the order among equal ones is not defined.
                const float score = 0.001f * static_cast<float>(i + 1);
                boxes.push_back({x, y, x + w, y + h, score, 0});
                rects.emplace_back(x, y, w, h);
                scores.push_back(score);
            }
            // Only the library's input is shuffled; rects and scores stay paired by index for
            // OpenCV. The distinct scores identify the boxes afterwards.
            std::shuffle(boxes.begin(), boxes.end(), rng);
            std::vector<int> indices;
            // The lowest score is 0.001, so a score threshold of 0 filters nothing and only the
            // overlap rule is compared.
            cv::dnn::NMSBoxes(rects, scores, 0.0f, overlap, indices);
            std::vector<float> want;
            for (int i : indices) {
                want.push_back(scores[i]);
            }
            std::sort(want.begin(), want.end(), std::greater<>());

            const std::vector<BBox> kept = TESSELO::nms(boxes, overlap);
            // The call uses up its input and leaves it empty, so a caller that still needs the
            // boxes must copy them first.
            EXPECT_TRUE(boxes.empty());
            std::vector<float> got;
            for (const BBox& b : kept) {
                got.push_back(b.score);
            }
            EXPECT_EQ(got, want) << "overlap " << overlap << " trial " << trial;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// get_anchors

TEST(Anchors, OneLevelOfStride32) {
    // 320 / 32 gives 10 x 10 cells with one size each: 100 anchors of four floats (centre x,
    // centre y, width, height), all as fractions of the input. The extra four floats catch an
    // overrun. The first centre is 0.5 * 32 / 320 = 0.05 and the size 64 / 320 = 0.2.
    std::vector<float> table(4 * 100 + 4, kSentinel);
    const float sizes0[] = {64};
    const float* sizes[] = {sizes0};
    const int32_t strides[] = {32};
    TESSELO::get_anchors(table.data(), 320, 320, sizes, 1, strides, 1);
    EXPECT_FLOAT_EQ(table[0], 0.05f);
    EXPECT_FLOAT_EQ(table[1], 0.05f);
    EXPECT_FLOAT_EQ(table[2], 0.2f);
    EXPECT_FLOAT_EQ(table[3], 0.2f);
    // The last anchor starts at 99 * 4 = 396, with its centre at 9.5 * 32 / 320 = 0.95.
    EXPECT_FLOAT_EQ(table[396], 0.95f);
    EXPECT_FLOAT_EQ(table[397], 0.95f);
    EXPECT_FLOAT_EQ(table[398], 0.2f);
    EXPECT_FLOAT_EQ(table[399], 0.2f);
    EXPECT_EQ(table[400], kSentinel); // exactly 100 anchors
    // Row-major: the second anchor is one stride to the right.
    EXPECT_FLOAT_EQ(table[4], 0.15f);
    EXPECT_FLOAT_EQ(table[5], 0.05f);
}

TEST(Anchors, LevelsRowsColumnsAndSizesInOrder) {
    const float s0[] = {16, 24}, s1[] = {48, 64}, s2[] = {100, 120}, s3[] = {300, 400};
    const float* sizes[] = {s0, s1, s2, s3};
    // Stride 0 and a stride larger than the input add nothing; the following levels are still written.
    const int32_t strides[] = {8, 0, 500, 32};
    // Width and height differ so that mixing them up changes the result.
    const int in_w = 320, in_h = 192;
    std::vector<float> table(10000, kSentinel);
    TESSELO::get_anchors(table.data(), in_w, in_h, sizes, 2, strides, 4);

    std::vector<float> want;
    for (int level = 0; level < 4; ++level) {
        const int s = strides[level];
        // The zero test must come first, because it guards the divisions after it.
        if (s == 0 || in_w / s == 0 || in_h / s == 0) {
            continue;
        }
        for (int j = 0; j < in_h / s; ++j) {
            for (int k = 0; k < in_w / s; ++k) {
                for (int z = 0; z < 2; ++z) {
                    want.push_back((k + 0.5f) * s / in_w);
                    want.push_back((j + 0.5f) * s / in_h);
                    // Sizes are looked up by the original level number, so a skipped level does
                    // not shift the sizes of those after it.
                    want.push_back(sizes[level][z] / in_w);
                    want.push_back(sizes[level][z] / in_h);
                }
            }
        }
    }
    // Two sizes for 40 x 24 + 10 x 6 = 1020 cells make 2040 anchors, or 8160 floats, which fits
    // the 10000 of the table.
    ASSERT_EQ(want.size(), 4u * 2 * (40 * 24 + 10 * 6));
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_NEAR(table[i], want[i], 1e-6f) << "entry " << i;
    }
    EXPECT_EQ(table[want.size()], kSentinel);
}

// A count of zero or less, for levels or for sizes, must end the work before anything is written.
TEST(Anchors, NoLevelsOrNoSizesWriteNothing) {
    const float s0[] = {16};
    const float* sizes[] = {s0};
    const int32_t strides[] = {8};
    std::vector<float> table(16, kSentinel);
    TESSELO::get_anchors(table.data(), 64, 64, sizes, 1, strides, 0);
    TESSELO::get_anchors(table.data(), 64, 64, sizes, 0, strides, 1);
    TESSELO::get_anchors(table.data(), 64, 64, sizes, -1, strides, -1);
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](float v) { return v == kSentinel; }));
}

} // namespace
