/*
 * Checks find_blob_contours point for point against cv::findContours and against contours written
 * out by hand. Both sides are reduced to the same Contours type and compared as nested vectors, so
 * the order of contours, the starting point and the direction of travel all count. Masks come from
 * mask_fixtures; find runs tesselo on one of them, and expect_same_as_opencv runs both libraries
 * over every pairing of kModes and kMethods. The remaining tests cover strides, foreground values,
 * reuse of the output, rejected arguments and allocation failures.
 */
#include <tesselo/contours.h>

#include "support/mask_allocation_probe.h"
#include "support/mask_fixtures.h"
#include "support/mask_log_recorder.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

using mask_fixtures::MaskCase;
using TESSELO::Contours;
using TESSELO::Point;

// Takes the mask as tightly packed, with the stride equal to the width, and starts from an empty
// output. Tests about strides or leftover contents call the library directly instead.
Contours find(const MaskCase& c, int mode, int method) {
    Contours out;
    TESSELO::find_blob_contours(c.pixels.data(), out, c.width, c.height, c.width, mode, method);
    return out;
}

// The Mat wraps the caller's pixels without copying them; its constructor wants a mutable pointer,
// hence the const_cast. Mode and method are passed on as plain numbers, so both libraries must
// number them alike. The hierarchy is not requested, so only points and their order are compared.
Contours opencv_contours(const uint8_t* data, int width, int height, int stride, int mode, int method) {
    const cv::Mat mask(height, width, CV_8UC1, const_cast<uint8_t*>(data), static_cast<size_t>(stride));
    std::vector<std::vector<cv::Point>> found;
    cv::findContours(mask, found, mode, method);
    Contours out;
    for (const auto& contour : found) {
        auto& points = out.emplace_back();
        for (const auto& p : contour) {
            points.push_back({p.x, p.y});
        }
    }
    return out;
}

// Names the first mismatch only: the number of contours, or else the first contour that differs
// with up to four point pairs, ours before the slash. Equal inputs give an empty string.
std::string describe_difference(const Contours& ours, const Contours& theirs) {
    if (ours.size() != theirs.size()) {
        return "contour count " + std::to_string(ours.size()) + " vs " + std::to_string(theirs.size());
    }
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] != theirs[i]) {
            std::string text = "contour " + std::to_string(i) + " differs (" +
                               std::to_string(ours[i].size()) + " vs " + std::to_string(theirs[i].size()) +
                               " points); first points:";
            for (size_t k = 0; k < std::min<size_t>(4, std::max(ours[i].size(), theirs[i].size())); ++k) {
                auto show = [&](const Contours& c) {
                    // The two contours may differ in length, so a missing point is shown as a dash
                    // instead of being read past the end.
                    return k < c[i].size()
                               ? "(" + std::to_string(c[i][k].x) + "," + std::to_string(c[i][k].y) + ")"
                               : std::string("-");
                };
                text += " " + show(ours) + "/" + show(theirs);
            }
            return text;
        }
    }
    return "";
}

const int kModes[] = {TESSELO::CONTOUR_MODE_EXTERNAL, TESSELO::CONTOUR_MODE_LIST, TESSELO::CONTOUR_MODE_CCOMP,
                      TESSELO::CONTOUR_MODE_TREE};
const int kMethods[] = {TESSELO::CONTOUR_APPROX_NONE, TESSELO::CONTOUR_APPROX_SIMPLE};

void expect_same_as_opencv(const std::vector<MaskCase>& cases) {
    for (const auto& c : cases) {
        for (int mode : kModes) {
            for (int method : kMethods) {
                const Contours ours = find(c, mode, method);
                const Contours theirs =
                    opencv_contours(c.pixels.data(), c.width, c.height, c.width, mode, method);
                // Expects rather than asserts, so one run reports each failing mask, mode and
                // method.
                EXPECT_EQ(ours, theirs) << c.name << " mode " << mode << " method " << method << ": "
                                        << describe_difference(ours, theirs);
            }
        }
    }
}

TEST(FindBlobContours, MatchesOpenCVOnShapedMasks) {
    expect_same_as_opencv(mask_fixtures::shaped_masks());
}

TEST(FindBlobContours, MatchesOpenCVOnRandomMasks) {
    expect_same_as_opencv(mask_fixtures::random_masks(300));
}

TEST(FindBlobContours, MatchesOpenCVOnLargerRandomMasks) {
    // Hundreds of borders per mask: labels wrap around many times in the nesting modes.
    auto cases = mask_fixtures::random_masks(12);
    // Six masks of 257x181, built from every second one of the twelve small masks.
    std::vector<MaskCase> large;
    for (int seed = 0; seed < 6; ++seed) {
        const auto& small = cases[static_cast<size_t>(seed * 2)];
        // Tile a small random mask into a larger one, flipped per tile so tiles differ at their seams.
        large.push_back(mask_fixtures::make_mask(small.name + "_tiled", 257, 181, [&](int x, int y) {
            const int tx = x / small.width;
            const int ty = y / small.height;
            int sx = x % small.width;
            int sy = y % small.height;
            // Tiles are mirrored left to right in a chequerboard pattern. With a tile 10 wide, x =
            // 12 in the top row is column 2 of tile 1 and reads source column 7.
            if ((tx + ty) % 2 == 1) {
                sx = small.width - 1 - sx;
            }
            return small.pixels[static_cast<size_t>(sy) * small.width + sx];
        }));
    }
    expect_same_as_opencv(large);
}

// The result for padded rows must equal that for the tight mask. The buffer is compared after each
// call, so a border label left behind in it would be noticed, in the padding as well.
TEST(FindBlobContours, HonoursStrideAndNeverWritesTheMask) {
    for (const auto& c : mask_fixtures::random_masks(40)) {
        const int stride = c.width + 7;
        // Padding bytes are foreground-looking: they must not be read as pixels.
        const std::vector<uint8_t> padded = mask_fixtures::with_stride(c, stride, 255);
        std::vector<uint8_t> copy = padded;
        for (int mode : kModes) {
            for (int method : kMethods) {
                Contours ours;
                TESSELO::find_blob_contours(copy.data(), ours, c.width, c.height, stride, mode, method);
                EXPECT_EQ(ours, find(c, mode, method)) << c.name << " mode " << mode << " method " << method;
                EXPECT_EQ(copy, padded) << c.name;
            }
        }
    }
}

// Literal expectations that hold without OpenCV. Outer borders start at their top-left pixel and
// go down the left side first; hole borders run the other way round.
TEST(FindBlobContours, BasicShapes) {
    using mask_fixtures::in_rect;
    struct Case {
        const char* name;
        MaskCase mask;
        int mode;
        int method;
        Contours expected;
    };
    const MaskCase rect = mask_fixtures::make_mask(
        "rect", 10, 12, [](int x, int y) { return in_rect(x, y, 2, 3, 6, 8) ? 255 : 0; });
    // All 18 border pixels of the rectangle with corners (2, 3) and (6, 8). Each later loop starts
    // one pixel past the corner already added, and the last stops at x = 3, so no corner appears
    // twice and the start is not repeated.
    Contours rect_border(1);
    for (int y = 3; y <= 8; ++y) {
        rect_border[0].push_back({2, y}); // down the left side first
    }
    for (int x = 3; x <= 6; ++x) {
        rect_border[0].push_back({x, 8});
    }
    for (int y = 7; y >= 3; --y) {
        rect_border[0].push_back({6, y});
    }
    for (int x = 5; x >= 3; --x) {
        rect_border[0].push_back({x, 3});
    }
    const MaskCase ring = mask_fixtures::make_mask("ring", 8, 8, [](int x, int y) {
        return in_rect(x, y, 1, 1, 6, 6) && !in_rect(x, y, 3, 3, 4, 4) ? 255 : 0;
    });
    // The lone pixel at (4, 4) lies inside the ring's hole. External mode must leave out both that
    // pixel and the hole border.
    const MaskCase ring_with_blob = mask_fixtures::make_mask("ring_with_blob", 9, 9, [](int x, int y) {
        return (in_rect(x, y, 0, 0, 8, 8) && !in_rect(x, y, 2, 2, 6, 6)) || (x == 4 && y == 4) ? 255 : 0;
    });
    // The upper blob is met first in raster order, yet the expected list begins with the lower
    // one.
    const MaskCase two_blobs = mask_fixtures::make_mask("two_blobs", 8, 6, [](int x, int y) {
        return in_rect(x, y, 5, 1, 6, 2) || in_rect(x, y, 1, 3, 2, 4) ? 255 : 0;
    });
    const MaskCase full = mask_fixtures::make_mask("full", 3, 3, [](int, int) { return 255; });
    const MaskCase lone =
        mask_fixtures::make_mask("lone", 5, 4, [](int x, int y) { return x == 3 && y == 2 ? 200 : 0; });

    // The numbers after each mask are mode and method. Method 2 keeps only the points where the
    // direction changes, so the rectangle's 18 points shrink to its 4 corners.
    const Case cases[] = {
        {"rectangle, corners only", rect, 1, 2, {{{2, 3}, {2, 8}, {6, 8}, {6, 3}}}},
        {"rectangle, every pixel", rect, 1, 1, rect_border},
        // The hole starts at the foreground pixel left of its first pixel and runs through the pixels that
        // touch it.
        {"ring: hole border (found later) first",
         ring,
         1,
         2,
         {{{2, 3}, {3, 2}, {4, 2}, {5, 3}, {5, 4}, {4, 5}, {3, 5}, {2, 4}},
          {{1, 1}, {1, 6}, {6, 6}, {6, 1}}}},
        {"external: the ring's outer border only", ring_with_blob, 0, 2, {{{0, 0}, {0, 8}, {8, 8}, {8, 0}}}},
        {"later blob in raster order first",
         two_blobs,
         1,
         2,
         {{{1, 3}, {1, 4}, {2, 4}, {2, 3}}, {{5, 1}, {5, 2}, {6, 2}, {6, 1}}}},
        {"full mask runs along its outer pixels",
         full,
         1,
         1,
         {{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}}}},
        {"lone pixel", lone, 1, 1, {{{3, 2}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.mask, c.mode, c.method), c.expected) << c.name;
    }
}

// Dropping every fifth diagonal riddles the shape with gaps, so the tracer has many borders to
// follow in tree mode, not one plain outline.
TEST(FindBlobContours, AnyNonZeroValueIsForeground) {
    const auto shape = [](int x, int y) {
        return mask_fixtures::sq_dist(x, y, 8, 7) < 30 && (x + y) % 5 != 0;
    };
    const Contours reference = find(
        mask_fixtures::make_mask("255", 17, 15, [&](int x, int y) { return shape(x, y) ? 255 : 0; }), 3, 1);
    // Without this, two empty results would count as a match.
    ASSERT_FALSE(reference.empty());
    // 128 and 200 are negative when read as signed bytes, so a test for greater than zero on such
    // a type would lose them.
    for (int value : {1, 2, 127, 128, 200}) {
        const MaskCase c =
            mask_fixtures::make_mask("v", 17, 15, [&](int x, int y) { return shape(x, y) ? value : 0; });
        EXPECT_EQ(find(c, 3, 1), reference) << "value " << value;
    }
}

TEST(FindBlobContours, EmptyMaskEmptiesTheOutput) {
    const MaskCase empty = mask_fixtures::make_mask("empty", 6, 4, [](int, int) { return 0; });
    // Starts with two contours in place, to show that a mask without foreground clears them.
    Contours out = {{{1, 1}}, {{2, 2}, {3, 3}}};
    TESSELO::find_blob_contours(empty.pixels.data(), out, empty.width, empty.height, empty.width, 1, 1);
    EXPECT_TRUE(out.empty());
}

TEST(FindBlobContours, ReplacesEarlierContents) {
    const MaskCase two =
        mask_fixtures::make_mask("two", 6, 3, [](int x, int) { return x == 1 || x == 4 ? 255 : 0; });
    // Begins with more contours and more points than the mask yields, so both levels of the vector
    // have to shrink. Each one-pixel-wide column reduces to its two end points, and the right-hand
    // column comes first.
    Contours out(5, std::vector<Point>(3, Point{9, 9}));
    TESSELO::find_blob_contours(two.pixels.data(), out, two.width, two.height, two.width, 1, 2);
    EXPECT_EQ(out, (Contours{{{4, 0}, {4, 2}}, {{1, 0}, {1, 2}}}));
}

TEST(FindBlobContours, RejectsUnsupportedModesAndMethods) {
    const MaskCase c =
        mask_fixtures::make_mask("blob", 5, 5, [](int x, int y) { return x > 1 && y > 1 ? 255 : 0; });
    const std::string bad_mode = "contour retrieval mode must be between 0 and 3!\n";
    const std::string bad_method = "contour approximation method must be 1 or 2!\n";
    struct Case {
        int mode;
        int method;
        std::string message;
    };
    // The pair 4, 0 is wrong in both arguments and expects only the mode message, so the mode has
    // to be checked before the method.
    const Case cases[] = {{4, 1, bad_mode},   {-1, 1, bad_mode},  {4, 0, bad_mode},   {1, 0, bad_method},
                          {1, 3, bad_method}, {2, 4, bad_method}, {0, -1, bad_method}};
    mask_fixtures::LogRecorder log;
    for (const auto& k : cases) {
        log.clear();
        // A rejected call must still empty the output, hence the contour placed there beforehand.
        Contours out = {{{1, 1}}};
        TESSELO::find_blob_contours(c.pixels.data(), out, c.width, c.height, c.width, k.mode, k.method);
        EXPECT_TRUE(out.empty()) << k.mode << "/" << k.method;
        // Compares the whole log, so a second message would fail the test just as a missing one
        // would.
        EXPECT_EQ(log.seen(), std::vector<std::string>{k.message}) << k.mode << "/" << k.method;
    }
}

TEST(FindBlobContours, AllocationFailureReleasesEverything) {
    for (const auto& m : mask_fixtures::shaped_masks()) {
        for (int mode : kModes) {
            Contours result;
            int runs = 0;
            // The output lives inside the run: what a failed run left in it is the caller's to release.
            const bool clean = mask_fixtures::allocation_probe::every_failure_releases_everything(
                [&] {
                    Contours out;
                    TESSELO::find_blob_contours(m.pixels.data(), out, m.width, m.height, m.width, mode, 1);
                    // Moves the finished contours out of the run, so they can be compared with an
                    // ordinary call afterwards.
                    result = std::move(out);
                },
                runs);
            EXPECT_TRUE(clean) << m.name << " mode " << mode << " after " << runs << " failed runs";
            // Guards against a probe that never made an allocation fail, which would make the
            // check above meaningless.
            EXPECT_GT(runs, 0) << m.name;
            EXPECT_EQ(result, find(m, mode, 1)) << m.name;
        }
    }
}

} // namespace
