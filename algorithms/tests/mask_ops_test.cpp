/*
 * Checks the single-byte plane routines: thresholding, the square-window maximum and minimum
 * filters, edge extraction and the bounding box of a mask. Small hand-worked cases fix the rules,
 * such as which values count as mask and what happens at the border. Random planes are then
 * compared with an independent answer, either a plain loop written here or OpenCV's dilate and
 * erode. Sizes sit around window and block limits, and several outputs start with a marker value
 * so that a byte left unwritten, or written by mistake, shows up.
 */
#include <tesselo/mask_ops.h>

#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tesselo_test::TestImage;

std::string size_name(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// ---------------------------------------------------------------------------------------------------------
// threshold

TEST(Threshold, ValuesAroundTheLevel) {
    // A byte strictly above level becomes the low byte of value, and the rest become 0. level is a
    // full int, so it may lie outside 0..255.
    struct Case {
        int level;
        int value;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {100, 255, {0, 99, 100, 101, 255}, {0, 0, 0, 255, 255}},
        {100, 256, {0, 100, 101, 255}, {0, 0, 0, 0}}, // only the low byte is stored
        {100, 0x1FF, {100, 101}, {0, 255}},           // 0x1FF stores 255
        {0, 1, {0, 1, 2, 255}, {0, 1, 1, 1}},         // the contour finder's binarisation
        {255, 200, {0, 254, 255}, {0, 0, 0}},         // nothing is above 255
        {300, 200, {0, 255}, {0, 0}},                 //
        {-1, 7, {0, 128, 255}, {7, 7, 7}},            // a negative level passes everything
        {-1000, 9, {0, 255}, {9, 9}},                 //
        {254, 1, {253, 254, 255}, {0, 0, 1}},         //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " value " + std::to_string(c.value));
        // 0x33 is not an expected output in any case, so a byte the call skips would show.
        std::vector<uint8_t> out(c.in.size(), 0x33);
        TESSELO::threshold(c.in.data(), out.data(), static_cast<int>(c.in.size()), 1, c.level, c.value);
        EXPECT_EQ(out, c.out);
    }
}

TEST(Threshold, MatchesPlainLoopOnLongAndShortRows) {
    uint32_t seed = 10;
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{31, 1}, std::pair{32, 1}, std::pair{33, 3},
                               std::pair{64, 2}, std::pair{97, 13}, std::pair{512, 7}}) {
        for (int level : {0, 17, 100, 128, 254}) {
            SCOPED_TRACE(size_name(w, h) + " level " + std::to_string(level));
            const TestImage src = TestImage::random(w, h, 1, seed++);
            std::vector<uint8_t> expected(src.packed());
            for (uint8_t& b : expected) {
                b = b > level ? 200 : 0;
            }
            TestImage out(w, h, 1);
            TESSELO::threshold(src.data(), out.data(), w, h, level, 200);
            EXPECT_EQ(out.packed(), expected);
            // In place.
            TestImage same = src;
            TESSELO::threshold(same.data(), same.data(), w, h, level, 200);
            EXPECT_EQ(same.packed(), expected);
        }
    }
}

// Wide blocks, their tails and unaligned starts, and planes overlapping by less or more than a block: the
// result is always that of a forward loop over the bytes.
TEST(Threshold, WideBlocksTailsAndOverlapsMatchForwardLoop) {
    // The furthest byte touched is 200 + 31 + 129 + 511 = 871 and the nearest is 200 - 129 = 71,
    // so every combination stays inside the buffer.
    constexpr int kLength = 1000; // room for the largest start, shift and count
    uint32_t seed = 40;
    for (const int count : {127, 128, 129, 255, 256, 383, 512}) {
        for (const int start : {0, 1, 13, 31}) {
            for (const int shift : {-129, -128, -33, -1, 0, 1, 31, 32, 33, 127, 128, 129}) {
                SCOPED_TRACE("count " + std::to_string(count) + " start " + std::to_string(start) +
                             " shift " + std::to_string(shift));
                const TestImage noise = TestImage::random(kLength, 1, 1, seed++);
                std::vector<uint8_t> expected(noise.packed());
                const int from = 200 + start;
                // The loop reads bytes it may already have rewritten, and that is the defined
                // result. With shift 1 the first output, 7 or 0, is the second input; neither
                // exceeds 90, so all outputs after the first are 0. Reading a whole block before
                // writing it can give something else. A negative shift writes behind the reads, so
                // there the source is still intact when read.
                for (int i = 0; i < count; ++i) {
                    expected[from + shift + i] = expected[from + i] > 90 ? 7 : 0;
                }
                std::vector<uint8_t> buffer(noise.packed());
                TESSELO::threshold(buffer.data() + from, buffer.data() + from + shift, count, 1, 90, 7);
                // The whole buffer is compared, so a write before or after the range fails too.
                EXPECT_EQ(buffer, expected);
            }
        }
    }
}

TEST(Threshold, EmptyPlaneWritesNothing) {
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 5}, std::pair{5, -3}}) {
        SCOPED_TRACE(size_name(w, h));
        // Every source byte is above the level, so a correctly thresholded stray write would store
        // 255, which differs from the 0x44 marker.
        const std::vector<uint8_t> src(25, 255);
        std::vector<uint8_t> dst(25, 0x44);
        TESSELO::threshold(src.data(), dst.data(), w, h, 10, 255);
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0x44; }));
    }
}

// ---------------------------------------------------------------------------------------------------------
// filter_max / filter_min against OpenCV's dilate / erode with a square kernel. OpenCV's default border for
// these leaves pixels outside the plane out of the window, as the filters here do.

cv::Mat opencv_extreme(const TestImage& src, int radius, bool take_min) {
    // The Mat borrows the image's bytes with their stride. The constructor takes a non-const
    // pointer, hence the cast; erode and dilate write to out, not here.
    const cv::Mat in(src.height(), src.width(), CV_8UC1, const_cast<uint8_t*>(src.data()), src.stride());
    const cv::Mat kernel =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1));
    cv::Mat out;
    if (take_min) {
        cv::erode(in, out, kernel);
    } else {
        cv::dilate(in, out, kernel);
    }
    return out;
}

std::vector<uint8_t> mat_bytes(const cv::Mat& m) {
    std::vector<uint8_t> out;
    // Copied row by row, since a Mat may have gaps between rows; the result lines up with
    // TestImage::packed().
    for (int y = 0; y < m.rows; ++y) {
        out.insert(out.end(), m.ptr<uint8_t>(y), m.ptr<uint8_t>(y) + m.cols);
    }
    return out;
}

using MaskFilter = void (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t);

// Pairs a routine with the OpenCV operation it must equal: take_min selects erode, otherwise
// dilate. The table lets the same cases run over the filter and mask names alike.
struct FilterRoutine {
    const char* name;
    MaskFilter fn;
    bool take_min;
};

const FilterRoutine kFilters[] = {
    {"filter_max", TESSELO::filter_max, false},
    {"filter_min", TESSELO::filter_min, true},
    {"dilate_mask", TESSELO::dilate_mask, false},
    {"erode_mask", TESSELO::erode_mask, true},
};

TEST(FilterExtreme, MatchesOpenCvOnRandomMasks) {
    // Both sides are at least 2 * radius + 1 in these cases, sometimes exactly: 31x31 with radius
    // 15, or 47x33 with radius 16. A smaller plane would be copied instead of filtered and could
    // differ from OpenCV.
    struct Case {
        int w, h, radius, percent;
    };
    // Percentages of foreground chosen so both dilation and erosion leave something to compare.
    const Case cases[] = {
        {1, 1, 0, 50},     {5, 5, 2, 10},    {7, 9, 3, 5},      {9, 7, 1, 50},      {31, 31, 15, 1},
        {32, 40, 15, 1},   {63, 64, 15, 2},  {100, 37, 4, 10},  {37, 100, 4, 90},   {64, 64, 1, 50},
        {129, 65, 7, 3},   {65, 129, 7, 97}, {200, 150, 15, 1}, {150, 200, 15, 99}, {47, 33, 16, 2},
        {300, 200, 30, 1}, {33, 47, 5, 50},  {258, 3, 1, 50},   {3, 258, 1, 50},
    };
    uint32_t seed = 1000;
    for (const FilterRoutine& routine : kFilters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(routine.name) + " " + size_name(c.w, c.h) + " r" +
                         std::to_string(c.radius));
            const TestImage src = TestImage::random_mask(c.w, c.h, seed++, c.percent);
            TestImage out(c.w, c.h, 1);
            routine.fn(src.data(), out.data(), c.w, c.h, c.radius);
            EXPECT_EQ(out.packed(), mat_bytes(opencv_extreme(src, c.radius, routine.take_min)));
        }
    }
}

TEST(FilterExtreme, MatchesOpenCvOnGreyImagesAndInPlace) {
    uint32_t seed = 2000;
    for (bool take_min : {false, true}) {
        for (const auto& [w, h, r] : {std::tuple{50, 40, 3}, std::tuple{77, 91, 10}, std::tuple{256, 33, 2},
                                      std::tuple{33, 256, 16}}) {
            SCOPED_TRACE(size_name(w, h) + " r" + std::to_string(r) + (take_min ? " min" : " max"));
            TestImage image = TestImage::random(w, h, 1, seed++);
            // Worked out before the call, which overwrites the image with its own result.
            const std::vector<uint8_t> expected = mat_bytes(opencv_extreme(image, r, take_min));
            (take_min ? TESSELO::filter_min : TESSELO::filter_max)(image.data(), image.data(), w, h, r);
            EXPECT_EQ(image.packed(), expected);
        }
    }
}

TEST(FilterExtreme, PlaneSmallerThanWindowIsCopied) {
    // 30x30 with radius 15 is one pixel short of the 31-pixel window, the closest miss; 31x31 is
    // filtered in MatchesOpenCvOnRandomMasks.
    struct Case {
        int w, h, radius;
    };
    // Radius 0 always copies; otherwise a side below 2 * radius + 1 copies even if the other side is long.
    const Case cases[] = {{10, 10, 0}, {4, 10, 2}, {10, 4, 2}, {1, 100, 1}, {100, 2, 1}, {30, 30, 15}};
    uint32_t seed = 3000;
    for (const FilterRoutine& routine : kFilters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(routine.name) + " " + size_name(c.w, c.h) + " r" +
                         std::to_string(c.radius));
            const TestImage src = TestImage::random(c.w, c.h, 1, seed++);
            TestImage out(c.w, c.h, 1);
            routine.fn(src.data(), out.data(), c.w, c.h, c.radius);
            EXPECT_EQ(out.packed(), src.packed());
        }
    }
}

TEST(FilterExtreme, WindowClippedAtTheEdges) {
    // A single 255 at column 9 (or 0) of row 4 in a 10x10 zero plane, radius 1.
    for (int column : {9, 0}) {
        SCOPED_TRACE(column);
        TestImage src(10, 10, 1);
        src.at(column, 4) = 255;
        TestImage out(10, 10, 1);
        TESSELO::filter_max(src.data(), out.data(), 10, 10, 1);
        // The first lit column: 8 for a pixel at column 9, 0 for one at column 0. The window would
        // span three columns, but one of them lies outside the plane, so 2 * 3 pixels are lit
        // instead of 9.
        const int near = column == 9 ? 8 : 0;
        int lit = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool inside = y >= 3 && y <= 5 && x >= near && x <= near + 1;
                EXPECT_EQ(out.at(x, y), inside ? 255 : 0) << x << "," << y;
                lit += out.at(x, y) == 255;
            }
        }
        EXPECT_EQ(lit, 6);
    }
}

TEST(FilterExtreme, ErodeSquares) {
    struct Case {
        int x0, y0;             // top-left corner of a filled 10x10 square in a 20x20 plane
        int ex0, ey0, ex1, ey1; // expected filled rectangle after erosion by radius 2 (inclusive)
    };
    // Pixels outside the plane are left out of the minimum, so a side on the border does not
    // shrink. In the second case x runs 0..9 and becomes 0..7, losing two columns on the right,
    // while y runs 5..14 and becomes 7..12.
    const Case cases[] = {
        {5, 5, 7, 7, 12, 12},  // free square: side 6
        {0, 5, 0, 7, 7, 12},   // touches the left edge: not eroded from it
        {10, 0, 12, 0, 19, 7}, // touches the top and right edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0));
        TestImage src(20, 20, 1);
        for (int y = c.y0; y < c.y0 + 10; ++y) {
            for (int x = c.x0; x < c.x0 + 10; ++x) {
                src.at(x, y) = 255;
            }
        }
        TestImage out(20, 20, 1);
        TESSELO::erode_mask(src.data(), out.data(), 20, 20, 2);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= c.ex0 && x <= c.ex1 && y >= c.ey0 && y <= c.ey1;
                EXPECT_EQ(out.at(x, y), inside ? 255 : 0) << x << "," << y;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// get_mask_edge

int edge_ref(const TestImage& src, TestImage& dst, int mode) {
    // Plain version of get_mask_edge(): marks target pixels that lie on the frame or have an
    // opposite value above, below, left or right, and returns how many were marked. Mode 1 looks
    // for the edge of the zeros, any other mode for the edge of the 255s.
    const uint8_t target = mode == 1 ? 0 : 255;
    const uint8_t other = mode == 1 ? 255 : 0;
    const int w = src.width();
    const int h = src.height();
    int count = 0;
    for (int y = 0; y < h; ++y) {
        // Clears the full stride, not just w bytes, because the comparison covers the padding as
        // well.
        std::memset(dst.row(y), 0, dst.stride());
        for (int x = 0; x < w; ++x) {
            if (src.at(x, y) != target) {
                continue;
            }
            // A frame pixel counts as edge whatever its neighbours are. It also skips the loop
            // below, so at() is not asked for a position outside the plane.
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const int dx[4] = {1, -1, 0, 0};
            const int dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4 && !edge; ++k) {
                // Tested against the opposite value rather than for being different from target: a
                // neighbour of 128 makes no edge.
                edge = src.at(x + dx[k], y + dy[k]) == other;
            }
            if (edge) {
                dst.at(x, y) = 255;
                ++count;
            }
        }
    }
    return count;
}

TEST(MaskEdge, SquareOutlineAndRing) {
    TestImage src(9, 9, 1);
    for (int y = 2; y <= 6; ++y) {
        for (int x = 2; x <= 6; ++x) {
            src.at(x, y) = 255;
        }
    }
    TestImage outline(9, 9, 1);
    // 25 pixels in the square less the 3x3 inside leaves 16.
    EXPECT_EQ(TESSELO::get_mask_edge(src.data(), outline.data(), 9, 9, 9, 9, 0), 16);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool square = x >= 2 && x <= 6 && y >= 2 && y <= 6;
            const bool border = x == 2 || x == 6 || y == 2 || y == 6;
            EXPECT_EQ(outline.at(x, y), square && border ? 255 : 0) << x << "," << y;
        }
    }

    // In mode 1 the square's own pixels are not targets. The 20 are five on each of four sides;
    // diagonal pixels such as (1, 1) do not count. The frame is 81 - 49 = 32.
    TestImage ring(9, 9, 1);
    // 20 background pixels 4-adjacent to the square, plus the 32 background pixels of the frame.
    EXPECT_EQ(TESSELO::get_mask_edge(src.data(), ring.data(), 9, 9, 9, 9, 1), 20 + 32);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool frame = x == 0 || y == 0 || x == 8 || y == 8;
            const bool beside =
                (x >= 2 && x <= 6 && (y == 1 || y == 7)) || (y >= 2 && y <= 6 && (x == 1 || x == 7));
            EXPECT_EQ(ring.at(x, y), frame || beside ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(MaskEdge, MatchesReferenceOnRandomMasksWithStrides) {
    uint32_t seed = 4000;
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{1, 7}, std::pair{7, 1},
                               std::pair{3, 3}, std::pair{40, 30}, std::pair{129, 67}}) {
        // Mode 2 stands for any value other than 1 and must behave like mode 0, as in edge_ref().
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(size_name(w, h) + " mode " + std::to_string(mode));
            TestImage src = TestImage::random_mask(w, h, seed++, 50, 3);
            // Values that are neither 0 nor 255 belong to neither side.
            src.at(w / 2, h / 2) = 128;
            // The destination padding is 5 bytes and the source's is 3, so mixing up the strides
            // would show.
            TestImage expected(w, h, 1, 5);
            const int expected_count = edge_ref(src, expected, mode);
            TestImage actual(w, h, 1, 5, 0x99);
            const int count =
                TESSELO::get_mask_edge(src.data(), actual.data(), w, h, src.stride(), actual.stride(), mode);
            EXPECT_EQ(count, expected_count);
            // The whole destination stride is cleared, padding included.
            EXPECT_EQ(std::vector<uint8_t>(actual.data(), actual.data() + h * actual.stride()),
                      std::vector<uint8_t>(expected.data(), expected.data() + h * expected.stride()));
        }
    }
}

TEST(MaskEdge, MidValuesNeitherTargetNorOther) {
    // A 255 square surrounded by 128: no interior pixel touches exact 0, so only frame pixels count.
    TestImage src(5, 5, 1, 0, 128);
    for (int y = 1; y <= 3; ++y) {
        for (int x = 1; x <= 3; ++x) {
            src.at(x, y) = 255;
        }
    }
    TestImage out(5, 5, 1);
    // The 255 pixels touch no zero and none is on the frame, and the frame itself holds 128, which
    // is not a target.
    EXPECT_EQ(TESSELO::get_mask_edge(src.data(), out.data(), 5, 5, 5, 5, 0), 0);
    EXPECT_EQ(TESSELO::get_mask_edge(src.data(), out.data(), 5, 5, 5, 5, 1), 0);
}

// ---------------------------------------------------------------------------------------------------------
// get_mask_pos

struct Box {
    // Corners are inclusive pixel positions. Four times -1, the default, means no target pixel was
    // found.
    int left = -1, top = -1, right = -1, bottom = -1;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << "," << b.top << "," << b.right << "," << b.bottom << ")";
}

Box mask_pos(TestImage& mask, int mode) {
    // Starts from 7s, so a result of -1 proves that the routine wrote the outputs even when
    // nothing was found.
    Box box{7, 7, 7, 7};
    TESSELO::get_mask_pos(mask.view(), box.left, box.top, box.right, box.bottom, mode);
    return box;
}

TEST(MaskPos, EmptyAndFullMasks) {
    TestImage zero(6, 4, 1);
    EXPECT_EQ(mask_pos(zero, 0), (Box{-1, -1, -1, -1}));
    // Mode 1 searches for zeros, so an all-zero 6x4 plane is covered from 0, 0 to 5, 3.
    EXPECT_EQ(mask_pos(zero, 1), (Box{0, 0, 5, 3}));
    TestImage mid(6, 4, 1, 0, 128);
    EXPECT_EQ(mask_pos(mid, 0), (Box{-1, -1, -1, -1}));
    EXPECT_EQ(mask_pos(mid, 1), (Box{-1, -1, -1, -1}));
}

TEST(MaskPos, MatchesReferenceOnSparseMasks) {
    uint32_t seed = 5000;
    for (const auto& [w, h, percent] : {std::tuple{1, 1, 50}, std::tuple{17, 9, 2}, std::tuple{64, 48, 1},
                                        std::tuple{100, 100, 0}, std::tuple{33, 70, 99}}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(size_name(w, h) + " mode " + std::to_string(mode));
            // Padding bytes are 0xA5, never a target, and must not be read as pixels.
            TestImage mask = TestImage::random_mask(w, h, seed++, percent, 4);
            const uint8_t target = mode == 1 ? 0 : 255;
            Box expected;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (mask.at(x, y) != target) {
                        continue;
                    }
                    // The scan goes row by row, so the first hit fixes top and the latest hit
                    // gives bottom; left and right need a running minimum and maximum. The
                    // negative top marks that nothing has been found yet.
                    if (expected.top < 0) {
                        expected = {x, y, x, y};
                    }
                    expected.left = std::min(expected.left, x);
                    expected.right = std::max(expected.right, x);
                    expected.bottom = y;
                }
            }
            EXPECT_EQ(mask_pos(mask, mode), expected);
        }
    }
}

TEST(MaskPos, PaddingIsNotPartOfTheMask) {
    TestImage mask(4, 3, 1, 6, 0);
    for (int y = 0; y < 3; ++y) {
        // Puts the mode 0 target value into the 6 padding bytes of each row. Reading them as
        // pixels would stretch the box to rows 0 to 2 and to columns beyond 3.
        std::memset(mask.row(y) + 4, 255, 6);
    }
    mask.at(2, 1) = 255;
    EXPECT_EQ(mask_pos(mask, 0), (Box{2, 1, 2, 1}));
}

} // namespace
