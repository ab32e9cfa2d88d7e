/*
 * Checks outline simplification, widening a mask along its outlines, the point-in-polygon test and
 * polygon filling. Simplification is compared with OpenCV on traced masks and random lines, and
 * widening with a slow version written from the definition. The point test is checked on chosen
 * points and then serves as the reference for filling, so a fault in it would show up in both.
 * Output buffers are mostly preset to values the functions do not write, which separates pixels
 * left alone from pixels set.
 */
#include <tesselo/contours.h>
#include <tesselo/polygon.h>

#include "support/mask_fixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using TESSELO::Contours;
using TESSELO::Point;
using Polyline = std::vector<Point>;

// Converts to OpenCV points and back, so that results compare point by point, including their
// order and the point they start from.
Polyline opencv_approx(const Polyline& input, double epsilon, bool closed) {
    std::vector<cv::Point> in;
    for (const auto& p : input) {
        in.emplace_back(p.x, p.y);
    }
    std::vector<cv::Point> out;
    cv::approxPolyDP(in, out, epsilon, closed);
    Polyline result;
    for (const auto& p : out) {
        result.push_back({p.x, p.y});
    }
    return result;
}

// Starts from an empty output, so input that the library refuses yields an empty line.
Polyline approx(const Polyline& input, double epsilon, bool closed) {
    Polyline out;
    TESSELO::approx_poly_dp(input, out, epsilon, closed);
    return out;
}

// Runs from 0, which tolerates no deviation, to 1000, the largest coordinate used for the
// scattered points below.
const double kEpsilons[] = {0.0, 0.5, 1.0, 1.5, 2.0, 3.5, 7.0, 25.0, 1000.0};

// The outlines of the shared mask table, as every pixel and as turning points.
std::vector<std::pair<std::string, Polyline>> fixture_outlines() {
    std::vector<std::pair<std::string, Polyline>> outlines;
    auto masks = mask_fixtures::shaped_masks();
    for (auto& m : mask_fixtures::random_masks(120)) {
        masks.push_back(std::move(m));
    }
    for (const auto& m : masks) {
        for (int method : {TESSELO::CONTOUR_APPROX_NONE, TESSELO::CONTOUR_APPROX_SIMPLE}) {
            Contours contours;
            // The masks are packed, so the width doubles as the stride.
            TESSELO::find_blob_contours(m.pixels.data(), contours, m.width, m.height, m.width,
                                        TESSELO::CONTOUR_MODE_LIST, method);
            for (size_t i = 0; i < contours.size(); ++i) {
                // Mask name, method and outline index together let a failure message point to one
                // outline.
                outlines.emplace_back(m.name + "/" + std::to_string(method) + "/" + std::to_string(i),
                                      contours[i]);
            }
        }
    }
    return outlines;
}

TEST(ApproxPolyDP, MatchesOpenCVOnContours) {
    for (const auto& [name, outline] : fixture_outlines()) {
        for (double eps : kEpsilons) {
            for (bool closed : {false, true}) {
                EXPECT_EQ(approx(outline, eps, closed), opencv_approx(outline, eps, closed))
                    << name << " eps " << eps << (closed ? " closed" : " open");
            }
        }
    }
}

TEST(ApproxPolyDP, MatchesOpenCVOnRandomPolylines) {
    // Random walks and scattered points, some with coinciding ends and repeated points.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // One generator per line, seeded with the number printed on failure, so a single failing
        // line can be rebuilt without running those before it.
        std::mt19937 rng(seed);
        auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int n = uniform(1, 60);
        Polyline line;
        Point p{uniform(-50, 50), uniform(-50, 50)};
        for (int i = 0; i < n; ++i) {
            // Even seeds walk in steps of at most 3 per axis, where a step of (0, 0) repeats a
            // point; odd seeds scatter points over a wide square.
            if (seed % 2 == 0) {
                p = {p.x + uniform(-3, 3), p.y + uniform(-3, 3)};
            } else {
                p = {uniform(-1000, 1000), uniform(-1000, 1000)};
            }
            line.push_back(p);
        }
        // Makes the ends coincide, which an open line has to handle as a special case. A line of
        // one point becomes two equal points.
        if (seed % 5 == 0) {
            line.push_back(line.front());
        }
        for (double eps : kEpsilons) {
            for (bool closed : {false, true}) {
                EXPECT_EQ(approx(line, eps, closed), opencv_approx(line, eps, closed))
                    << "seed " << seed << " eps " << eps << (closed ? " closed" : " open");
            }
        }
    }
}

TEST(ApproxPolyDP, KnownResults) {
    struct Case {
        const char* name;
        Polyline input;
        double epsilon;
        bool closed;
        Polyline expected;
    };
    // The middle point lies 1 away from the line between the ends, so epsilon 2 drops it and 0.5
    // keeps it. In the small closed square the farthest point from (4, 4) is (5, 5), about 1.41
    // away and within 2, so only the start remains.
    const Polyline bump = {{0, 0}, {5, 1}, {10, 0}};
    const Case cases[] = {
        {"bump within epsilon", bump, 2.0, false, {{0, 0}, {10, 0}}},
        {"bump beyond epsilon", bump, 0.5, false, bump},
        {"closed outline within epsilon of its start", {{4, 4}, {5, 4}, {5, 5}, {4, 5}}, 2.0, true, {{4, 4}}},
        {"single point", {{7, 3}}, 1.0, false, {{7, 3}}},
        // Coinciding ends: simplified as a closed outline from (0, 0) and its farthest point (10, 10), so the
        // end point is not written again.
        {"open loop",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         1.0,
         false,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(approx(c.input, c.epsilon, c.closed), c.expected) << c.name;
    }
}

TEST(ApproxPolyDP, BadEpsilonOrEmptyInputLeavesOutputUntouched) {
    const Polyline before = {{1, 2}, {3, 4}};
    const Polyline line = {{0, 0}, {5, 1}, {10, 0}};
    // Epsilon must be at least 0, with no slack for -1e-9, and 1e30 is already too large, while
    // 1000 is accepted in the tests above.
    for (double eps : {-1.0, -1e-9, 1e30, 1e300, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        Polyline out = before;
        TESSELO::approx_poly_dp(line, out, eps, false);
        EXPECT_EQ(out, before) << eps;
    }
    Polyline out = before;
    // Empty input does not clear the output, so a caller that reuses a vector must empty it first
    // or it will see the old points.
    TESSELO::approx_poly_dp(Polyline{}, out, 1.0, true);
    EXPECT_EQ(out, before);
}

TEST(ApproxPolyDP, OutputMayBeTheInput) {
    for (const auto& [name, outline] : fixture_outlines()) {
        for (bool closed : {false, true}) {
            // Input and output share storage here, so the result must not overwrite points that
            // are still to be read.
            Polyline in_place = outline;
            TESSELO::approx_poly_dp(in_place, in_place, 1.5, closed);
            EXPECT_EQ(in_place, approx(outline, 1.5, closed)) << name;
            // A view into the output's own storage.
            Polyline tail = outline;
            // The view starts a third of the way in, so input and output positions do not line up,
            // and resizing the output too early would leave the view dangling.
            const size_t skip = tail.size() / 3;
            TESSELO::approx_poly_dp(std::span<const Point>(tail).subspan(skip), tail, 1.5, closed);
            EXPECT_EQ(tail, approx(Polyline(outline.begin() + static_cast<ptrdiff_t>(skip), outline.end()),
                                   1.5, closed))
                << name;
        }
    }
}

// Naive expansion from the definition: every pixel strictly closer than `radius` to an outline point.
std::vector<uint8_t> naive_expand(const mask_fixtures::MaskCase& m, const Contours& outlines, int stride,
                                  int radius) {
    // The mask itself is the base and the discs only add 255, so a pixel that is already set is
    // not cleared.
    std::vector<uint8_t> out = mask_fixtures::with_stride(m, stride, 0);
    for (const auto& outline : outlines) {
        for (const auto& p : outline) {
            // The ranges are clipped to the plane before any index is formed, so a point off the
            // plane still marks the part of its disc that reaches in.
            for (int y = std::max(0, p.y - radius); y < std::min(m.height, p.y + radius + 1); ++y) {
                for (int x = std::max(0, p.x - radius); x < std::min(m.width, p.x + radius + 1); ++x) {
                    // Strictly closer, in squared integers: radius 1 marks only the point itself,
                    // and radius 2 adds the diagonal neighbours (2 < 4) but not the pixel two
                    // steps away (4 < 4 fails).
                    if (mask_fixtures::sq_dist(x, y, p.x, p.y) < radius * radius) {
                        out[static_cast<size_t>(y) * stride + x] = 255;
                    }
                }
            }
        }
    }
    return out;
}

// Runs each mask with and without row padding, into a separate buffer and in place.
TEST(ExpandContours, MatchesDiscsAroundEveryOutlinePoint) {
    auto masks = mask_fixtures::shaped_masks();
    for (auto& m : mask_fixtures::random_masks(30)) {
        masks.push_back(std::move(m));
    }
    for (const auto& m : masks) {
        Contours outlines;
        TESSELO::find_blob_contours(m.pixels.data(), outlines, m.width, m.height, m.width, 1, 1);
        // Points off the plane: their discs are clipped, not wrapped.
        outlines.push_back({{-3, -2}, {m.width + 1, m.height / 2}, {m.width / 2, m.height + 4}});
        for (int radius : {-2, 0, 1, 2, 3, 5, 15}) {
            for (int pad : {0, 5}) {
                const int stride = m.width + pad;
                const std::vector<uint8_t> source = mask_fixtures::with_stride(m, stride, 0);
                // 77 is neither 0 nor 255, so pixels that were not written and padding that was
                // both show up.
                std::vector<uint8_t> out(source.size(), 77);
                TESSELO::expand_contours(source.data(), outlines, out.data(), m.width, m.height, stride,
                                         radius);
                // A negative radius must act like 0: no discs, just a copy of the mask.
                std::vector<uint8_t> expected = naive_expand(m, outlines, stride, std::max(radius, 0));
                if (pad > 0) { // padding bytes are not pixels: left alone
                    for (int y = 0; y < m.height; ++y) {
                        std::fill_n(expected.begin() + static_cast<ptrdiff_t>(y) * stride + m.width, pad, 77);
                    }
                }
                EXPECT_EQ(out, expected) << m.name << " radius " << radius << " stride " << stride;

                // In place, the padding keeps the source's own bytes, so this expectation is not
                // patched with 77.
                std::vector<uint8_t> in_place = source;
                TESSELO::expand_contours(in_place.data(), outlines, in_place.data(), m.width, m.height,
                                         stride, radius);
                EXPECT_EQ(in_place, naive_expand(m, outlines, stride, std::max(radius, 0)))
                    << m.name << " in place";
            }
        }
    }
}

TEST(ExpandContours, StampShapes) {
    // 7x7 plane, one outline point in the middle: radius 1 stamps the pixel alone, radius 2 the 3x3 block.
    const std::vector<uint8_t> zero(49, 0);
    const Contours centre = {{{3, 3}}};
    struct Case {
        int radius;
        int count;
        int half; // the stamp is the square of side 2 * half + 1 around the centre
    };
    // A half of -1 makes the inside test false everywhere, as no absolute value is below 0; radius
    // 0 must stamp nothing.
    for (const Case c : {Case{0, 0, -1}, Case{1, 1, 0}, Case{2, 9, 1}}) {
        // Starts at 1 so that the background has to be copied from the source too, not just the
        // stamp written.
        std::vector<uint8_t> out(49, 1);
        TESSELO::expand_contours(zero.data(), centre, out.data(), 7, 7, 7, c.radius);
        int set = 0;
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                const bool inside = std::abs(x - 3) <= c.half && std::abs(y - 3) <= c.half;
                EXPECT_EQ(out[static_cast<size_t>(y) * 7 + x], inside ? 255 : 0)
                    << c.radius << " at " << x << "," << y;
                set += out[static_cast<size_t>(y) * 7 + x] == 255;
            }
        }
        EXPECT_EQ(set, c.count);
    }
}

TEST(IsInsidePoly, EvenOddRule) {
    const int32_t sx[] = {0, 10, 10, 0};
    const int32_t sy[] = {0, 0, 10, 10};
    struct Case {
        int x;
        int y;
        bool inside;
    };
    // Left and top edges belong to the square, right and bottom ones do not.
    for (const Case c : {Case{5, 5, true}, Case{10, 5, false}, Case{0, 5, true}, Case{5, 0, true},
                         Case{5, 10, false}, Case{-1, 5, false}, Case{0, 0, true}, Case{9, 9, true}}) {
        EXPECT_EQ(TESSELO::is_inside_poly(sx, sy, 4, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // A self-crossing star: the pentagon in the middle is crossed twice, so it is outside.
    const int32_t star_x[] = {50, 79, 2, 98, 21};
    // The point (50, 50) lies in the middle pentagon, while (50, 15) lies in the top spike, which
    // the outline goes round once.
    const int32_t star_y[] = {0, 90, 35, 35, 90};
    EXPECT_FALSE(TESSELO::is_inside_poly(star_x, star_y, 5, 50, 50));
    EXPECT_TRUE(TESSELO::is_inside_poly(star_x, star_y, 5, 50, 15));
    // Far-apart vertices must not overflow the crossing arithmetic.
    const int32_t big_x[] = {-2000000000, 2000000000, 2000000000, -2000000000};
    // The sides are 4000000000 long, more than a 32-bit int can hold, so coordinate differences
    // need a wider type.
    const int32_t big_y[] = {-2000000000, -2000000000, 2000000000, 2000000000};
    EXPECT_TRUE(TESSELO::is_inside_poly(big_x, big_y, 4, 0, 0));
    EXPECT_TRUE(TESSELO::is_inside_poly(big_x, big_y, 4, 1999999999, -1999999999));
    // The right edge stays outside at this size too, while the pixel just before it, tested above,
    // is inside.
    EXPECT_FALSE(TESSELO::is_inside_poly(big_x, big_y, 4, 2000000000, 0));
    // With a count of 0 nothing is inside, even though the arrays hold a square around (5, 5).
    EXPECT_FALSE(TESSELO::is_inside_poly(sx, sy, 0, 5, 5));
}

TEST(FillPoly, SetsExactlyTheInsidePixelsAndClipsToThePlane) {
    const int width = 23;
    const int height = 17;
    // Six bytes more than the width: padding at the end of each row that filling must not touch.
    const int stride = 29;
    const int guard = 64; // bytes before and after the plane that must never change
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // One or two vertices enclose no area but must still be handled.
        const int count = uniform(1, 9);
        std::vector<int32_t> xs(static_cast<size_t>(count));
        std::vector<int32_t> ys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Many vertices lie off the plane, some far off.
            xs[static_cast<size_t>(i)] = seed % 7 == 0 ? uniform(-100000, 100000) : uniform(-10, width + 10);
            ys[static_cast<size_t>(i)] = seed % 7 == 0 ? uniform(-100000, 100000) : uniform(-10, height + 10);
        }
        // 9 differs from 255 and 0, so the test sees that outside pixels keep their old value and
        // are not cleared.
        std::vector<uint8_t> buffer(static_cast<size_t>(guard + stride * height + guard), 9);
        uint8_t* plane = buffer.data() + guard;
        TESSELO::fill_poly(plane, width, height, stride, xs.data(), ys.data(), count);
        for (int i = 0; i < guard; ++i) {
            ASSERT_EQ(buffer[static_cast<size_t>(i)], 9) << "seed " << seed;
            ASSERT_EQ(buffer[buffer.size() - 1 - static_cast<size_t>(i)], 9) << "seed " << seed;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < stride; ++x) {
                // The width check comes first, so padding is expected to keep its 9 even where the
                // polygon extends over it.
                const bool inside = x < width && TESSELO::is_inside_poly(xs.data(), ys.data(), count, x, y);
                ASSERT_EQ(plane[y * stride + x], inside ? 255 : 9)
                    << "seed " << seed << " at " << x << "," << y;
            }
        }
    }
}

TEST(FillPoly, SquareAndEmptyPolygon) {
    std::vector<uint8_t> plane(12 * 12, 0);
    const int32_t xs[] = {2, 6, 6, 2};
    const int32_t ys[] = {3, 3, 8, 8};
    // The arrays are valid but the count is 0, so nothing may be drawn; the plane is then still
    // blank for the next call.
    TESSELO::fill_poly(plane.data(), 12, 12, 12, xs, ys, 0);
    EXPECT_EQ(std::count(plane.begin(), plane.end(), 255), 0);
    TESSELO::fill_poly(plane.data(), 12, 12, 12, xs, ys, 4);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Left and top edges are filled, right and bottom ones are not: columns 2 to 5 and
            // rows 3 to 7, 20 pixels, so polygons that share an edge do not both fill it.
            EXPECT_EQ(plane[static_cast<size_t>(y) * 12 + x], x >= 2 && x < 6 && y >= 3 && y < 8 ? 255 : 0)
                << x << "," << y;
        }
    }
}

} // namespace
