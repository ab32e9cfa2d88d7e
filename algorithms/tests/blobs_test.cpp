/*
 * Tests the blob pipeline stage by stage: labelling a mask into regions, reducing regions to their
 * borders, moments of an outline, filtering outlines into centres, and marking edge pixels.
 * Labelling is compared with a breadth-first flood fill written here and, on a large mask, with
 * OpenCV's connected components. Moments and filter measures are compared with OpenCV, and edge
 * marking with a direct neighbour scan. Region comparisons are exact, so the order of regions and
 * of the pixels inside them is part of what is tested.
 */
#include <tesselo/tesselo.h>

#include "../src/moments.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using TESSELO::BlobParams;
using TESSELO::Center;
using TESSELO::Contours;
using TESSELO::Point;

// A row-major plane of width * height bytes; the tests build it by hand, from text or at random.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    // Does no bounds check, so callers test the coordinates first.
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Rows of text: '.' is background, anything else foreground (255).
Mask mask_from(const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and all must have
    // equal length.
    Mask m{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const std::string& row : rows) {
        for (char c : row) {
            m.pixels.push_back(c == '.' ? 0 : 255);
        }
    }
    return m;
}

// Each pixel is foreground with probability density, independently of the others; 1.0 gives a full
// mask.
Mask random_mask(int width, int height, double density, unsigned seed) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution on(density);
    Mask m{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
    for (auto& p : m.pixels) {
        p = on(rng) ? 255 : 0;
    }
    return m;
}

// Reference labelling: breadth-first 4-connected flood from each unlabelled foreground pixel, in raster
// order, so regions are numbered by their first pixel.
Contours reference_regions(const Mask& m) {
    // 0 means not yet labelled; otherwise the label is the region's index plus one.
    std::vector<int> label(m.pixels.size(), 0);
    Contours regions;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            if (m.at(x, y) == 0 || label[y * m.width + x] != 0) {
                continue;
            }
            regions.emplace_back();
            const int id = static_cast<int>(regions.size());
            std::deque<Point> queue{{x, y}};
            // Pixels are labelled when queued rather than when taken out, so a pixel reached from
            // two neighbours is queued only once.
            label[y * m.width + x] = id;
            while (!queue.empty()) {
                const Point p = queue.front();
                queue.pop_front();
                const Point next[] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
                for (const Point& q : next) {
                    // The bounds tests come first because the mask and label lookups after them
                    // must not run outside the plane.
                    if (q.x >= 0 && q.y >= 0 && q.x < m.width && q.y < m.height && m.at(q.x, q.y) != 0 &&
                        label[q.y * m.width + q.x] == 0) {
                        label[q.y * m.width + q.x] = id;
                        queue.push_back(q);
                    }
                }
            }
        }
    }
    // The flood reaches pixels in order of distance from the start, so a second scan collects them
    // in raster order, the order the comparison expects.
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            if (label[y * m.width + x] != 0) {
                regions[label[y * m.width + x] - 1].push_back({x, y});
            }
        }
    }
    return regions;
}

// A pixel in the outer two rows or columns counts as border whatever surrounds it. In a mask 20
// wide that means x of 0, 1, 18 and 19. The early return also keeps the neighbour lookups below
// inside the plane.
bool on_region_border(const Mask& m, const Point& p) {
    if (p.x < 2 || p.x >= m.width - 2 || p.y < 2 || p.y >= m.height - 2) {
        return true;
    }
    // A foreground neighbour on any of the four sides belongs to the same region, so comparing
    // with background is enough and no labels are needed.
    return m.at(p.x - 1, p.y) == 0 || m.at(p.x + 1, p.y) == 0 || m.at(p.x, p.y - 1) == 0 ||
           m.at(p.x, p.y + 1) == 0;
}

// Filtering keeps the raster order, and no region becomes empty: the first pixel of a region
// either lies in the top row or has background above it.
Contours reference_region_borders(const Mask& m) {
    Contours regions = reference_regions(m);
    for (auto& region : regions) {
        std::erase_if(region, [&](const Point& p) { return !on_region_border(m, p); });
    }
    return regions;
}

// Starts from an empty list, so the result holds only what this mask produced; the function's
// handling of a list that already has entries is tested separately.
Contours find_blobs(const Mask& m) {
    Contours out;
    TESSELO::find_blobs(m.pixels.data(), out, m.width, m.height);
    return out;
}

Contours find_blobs_contours(const Mask& m) {
    Contours out;
    TESSELO::find_blobs_contours(m.pixels.data(), out, m.width, m.height);
    return out;
}

// Each case: digits mark the region a pixel must land in (numbered from 1 in the expected order).
TEST(Blobs, LabellingCases) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"squares joined only at a corner are two regions",
         {"11....", "11....", "..22..", "..22..", "......"}},
        {"U shape merging on a lower row is one region", {"1...1.", "1...1.", "1...1.", "11111.", "......"}},
        {"region above comes first", {"....1.", "....1.", "2.....", "22....", "......"}},
        {"a region starting on an earlier row comes first, wherever it lies",
         {"....1", "2...1", "2...1", "22.11", "....."}},
        {"staircase merges three provisional labels", {"1.1.1", "1.1.1", "11111", ".....", "2...3"}},
        {"full plane", {"111", "111"}},
        {"single pixel", {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mask mask = mask_from(c.rows);
        Contours expected;
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0; x < mask.width; ++x) {
                const char ch = c.rows[y][x];
                if (ch != '.') {
                    const size_t id = static_cast<size_t>(ch - '0');
                    // Grows the list when a new digit appears; taking the maximum keeps a smaller
                    // digit from shrinking it and losing later regions.
                    expected.resize(std::max(expected.size(), id));
                    expected[id - 1].push_back({x, y});
                }
            }
        }
        // Compares nested vectors, so a correct partition in the wrong order fails too.
        EXPECT_EQ(find_blobs(mask), expected);
    }
}

TEST(Blobs, MatchesReferenceOnRandomMasks) {
    struct Case {
        int width, height;
        double density;
        unsigned seed;
    };
    // Covers planes one pixel wide or high and one that is entirely foreground. In that 5x5 case
    // there is a single region of 25 pixels, and only (2,2) lies outside the two-pixel margin with
    // foreground on all four sides, so the border list has 24.
    const Case cases[] = {{1, 1, 0.5, 1},     {1, 40, 0.5, 2},  {40, 1, 0.5, 3},
                          {17, 13, 0.3, 4},   {64, 48, 0.5, 5}, {64, 48, 0.7, 6},
                          {100, 80, 0.55, 7}, {5, 5, 1.0, 8},   {123, 77, 0.45, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " seed " << c.seed);
        const Mask mask = random_mask(c.width, c.height, c.density, c.seed);
        EXPECT_EQ(find_blobs(mask), reference_regions(mask));
        EXPECT_EQ(find_blobs_contours(mask), reference_region_borders(mask));
    }
}

// The output list is resized to the number of regions found, and entries that survive keep their
// old points with the new ones added behind. A caller that wants only new results must pass an
// empty list.
TEST(Blobs, EmptyMaskEmptiesAndExistingRegionsAreAppendedTo) {
    const Mask empty{4, 3, std::vector<uint8_t>(12, 0)};
    Contours out{{{9, 9}}, {{8, 8}}};
    TESSELO::find_blobs(empty.pixels.data(), out, empty.width, empty.height);
    EXPECT_TRUE(out.empty());
    out = {{{9, 9}}, {{8, 8}}};
    TESSELO::find_blobs_contours(empty.pixels.data(), out, empty.width, empty.height);
    EXPECT_TRUE(out.empty());

    const Mask two = mask_from({"1..2", "1..2"});
    // Three old entries meet two regions: the third entry is dropped, while the first two keep
    // (9,9) and (8,8) ahead of the new pixels.
    out = {{{9, 9}}, {{8, 8}}, {{7, 7}}};
    TESSELO::find_blobs(two.pixels.data(), out, two.width, two.height);
    const Contours expected{{{9, 9}, {0, 0}, {0, 1}}, {{8, 8}, {3, 0}, {3, 1}}};
    EXPECT_EQ(out, expected);
}

TEST(Blobs, ContoursOfSquareAreItsOutlineInRasterOrder) {
    // The square spans 7 to 12 in both directions, well clear of the two-pixel margin, so only its
    // contact with background decides what is kept.
    Mask mask{20, 20, std::vector<uint8_t>(400, 0)};
    for (int y = 7; y < 13; ++y) {
        for (int x = 7; x < 13; ++x) {
            mask.pixels[y * 20 + x] = 255;
        }
    }
    std::vector<Point> expected;
    for (int y = 7; y < 13; ++y) {
        for (int x = 7; x < 13; ++x) {
            if (x == 7 || x == 12 || y == 7 || y == 12) {
                expected.push_back({x, y});
            }
        }
    }
    // Guards the expectation itself: a 6x6 square has 4 * 6 - 4 = 20 outline pixels.
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(find_blobs_contours(mask), Contours{expected});
}

// The peak covers the whole process since it started, including earlier tests and the buffers of
// the test itself, and it never falls. Linux reports it in kibibytes, which the caller's limit
// relies on.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A noise mask has millions of provisional labels: a label-pair table would need terabytes.
TEST(Blobs, NoiseMaskIsLabelledInBoundedMemory) {
    // Twelve million pixels, about half of them foreground.
    const Mask mask = random_mask(4000, 3000, 0.5, 42);
    const Contours regions = find_blobs(mask);

    cv::Mat labels;
    // OpenCV labels with 4-connectivity to match the regions, and its count includes the
    // background as label 0, hence the comparison with count - 1. The const_cast is needed because
    // cv::Mat takes a mutable pointer; the mask is only read.
    const int count = cv::connectedComponents(
        cv::Mat(mask.height, mask.width, CV_8U, const_cast<uint8_t*>(mask.pixels.data())), labels, 4, CV_32S);
    ASSERT_EQ(regions.size(), static_cast<size_t>(count - 1));
    // Same partition: every region maps onto exactly one of OpenCV's labels, and no two onto the same.
    std::vector<int> owner(static_cast<size_t>(count), -1);
    size_t pixels = 0;
    for (size_t r = 0; r < regions.size(); ++r) {
        const int cv_label = labels.at<int>(regions[r].front().y, regions[r].front().x);
        // A label already owned means that two regions lie in one OpenCV component, so something
        // was split that should be joined.
        ASSERT_EQ(owner[cv_label], -1);
        owner[cv_label] = static_cast<int>(r);
        for (const Point& p : regions[r]) {
            // A differing label here means the opposite mistake: one region covering two
            // components.
            ASSERT_EQ(labels.at<int>(p.y, p.x), cv_label);
        }
        pixels += regions[r].size();
    }
    // Labels are nonzero exactly on the foreground, so equal totals show that no foreground pixel
    // is missing from the regions.
    EXPECT_EQ(pixels, static_cast<size_t>(cv::countNonZero(labels)));
    // The limit is 3 GiB, written in kibibytes.
    EXPECT_LT(peak_rss_kib(), 3L * 1024 * 1024);
}

using TESSELO::Moments;

Moments moments_of(const std::vector<Point>& outline) {
    Moments m;
    TESSELO::contours_moment(outline, m);
    return m;
}

// Walking an outline the other way flips the sign of the summed area, so both directions are
// required to give the same positive moments. The 10 x 10 square has area 100 and centre (5,5),
// hence first moments of 100 * 5 = 500, and its symmetry makes mu11 zero.
TEST(Moments, SquareInEitherDirection) {
    const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Point> reversed(square.rbegin(), square.rend());
    for (const auto& outline : {square, reversed}) {
        const Moments m = moments_of(outline);
        EXPECT_DOUBLE_EQ(m.m00, 100);
        EXPECT_DOUBLE_EQ(m.m10, 500);
        EXPECT_DOUBLE_EQ(m.m01, 500);
        EXPECT_DOUBLE_EQ(m.mu11, 0);
    }
    // No points, one point and three points on a line all enclose no area. Normalised moments
    // divide by the area, so the zero expected for nu20 also rules out a NaN, which would never
    // compare equal.
    for (const std::vector<Point>& flat :
         {std::vector<Point>{}, std::vector<Point>{{3, 4}}, std::vector<Point>{{0, 0}, {5, 5}, {10, 10}}}) {
        const Moments m = moments_of(flat);
        EXPECT_EQ(m.m00, 0);
        EXPECT_EQ(m.m10, 0);
        EXPECT_EQ(m.nu20, 0);
    }
}

// Random vertices give outlines that cross themselves and have negative coordinates, which traced
// contours do not provide.
std::vector<Point> random_polygon(unsigned seed, int points) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coord(-300, 900);
    std::vector<Point> out(static_cast<size_t>(points));
    for (auto& p : out) {
        p = {coord(rng), coord(rng)};
    }
    return out;
}

std::vector<std::vector<Point>> outlines_from_opencv(unsigned seed) {
    Mask noise = random_mask(160, 120, 0.5, seed);
    cv::Mat m(noise.height, noise.width, CV_8U, noise.pixels.data());
    cv::Mat smooth;
    // Blurring and then cutting at the middle level turns pixel noise into rounded shapes.
    // Half-density noise averages about 127.5, so roughly half the plane stays foreground and the
    // outlines are varied.
    cv::GaussianBlur(m, smooth, cv::Size(9, 9), 3);
    cv::threshold(smooth, smooth, 127, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    // RETR_LIST returns holes as well as outer outlines, and CHAIN_APPROX_NONE keeps every
    // boundary pixel instead of only the corners.
    cv::findContours(smooth, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    std::vector<std::vector<Point>> out;
    for (const auto& c : contours) {
        std::vector<Point> outline;
        for (const cv::Point& p : c) {
            outline.push_back({p.x, p.y});
        }
        out.push_back(outline);
    }
    return out;
}

// Spatial moments are compared relative to their own size, central and normalised ones relative to
// the spatial moment they are derived from.
void expect_matches_opencv(const std::vector<Point>& outline) {
    std::vector<cv::Point> cv_points;
    for (const Point& p : outline) {
        cv_points.emplace_back(p.x, p.y);
    }
    const cv::Moments ref = cv::moments(cv_points);
    const Moments m = moments_of(outline);
    const auto close = [](double ours, double theirs, double scale) {
        // Central moments cancel large terms, so their error is relative to the spatial moment they
        // came from.
        const double tolerance = 1e-9 * std::max({std::abs(theirs), std::abs(scale), 1e-300});
        // With a spatial moment of 1e8 a central moment may be off by 0.1, even if its own value
        // is close to zero. The tiny floor in the maximum only matters when both values are zero.
        EXPECT_NEAR(ours, theirs, tolerance);
    };
    close(m.m00, ref.m00, 0);
    close(m.m10, ref.m10, 0);
    close(m.m01, ref.m01, 0);
    close(m.m20, ref.m20, 0);
    close(m.m11, ref.m11, 0);
    close(m.m02, ref.m02, 0);
    close(m.m30, ref.m30, 0);
    close(m.m21, ref.m21, 0);
    close(m.m12, ref.m12, 0);
    close(m.m03, ref.m03, 0);
    close(m.mu20, ref.mu20, ref.m20);
    close(m.mu11, ref.mu11, ref.m11);
    close(m.mu02, ref.mu02, ref.m02);
    close(m.mu30, ref.mu30, ref.m30);
    close(m.mu21, ref.mu21, ref.m21);
    close(m.mu12, ref.mu12, ref.m12);
    close(m.mu03, ref.mu03, ref.m03);
    // Normalising divides second-order moments by area squared and third-order ones by area to the
    // power 2.5, so the error scales shrink the same way: an area of 100 gives 1e-4 and 1e-5. Zero
    // area gives 0 instead of a division by zero.
    const double s2 = ref.m00 != 0 ? 1.0 / (ref.m00 * ref.m00) : 0;
    const double s3 = s2 * std::sqrt(std::abs(ref.m00 != 0 ? 1.0 / ref.m00 : 0));
    close(m.nu20, ref.nu20, ref.m20 * s2);
    close(m.nu11, ref.nu11, ref.m11 * s2);
    close(m.nu02, ref.nu02, ref.m02 * s2);
    close(m.nu30, ref.nu30, ref.m30 * s3);
    close(m.nu21, ref.nu21, ref.m21 * s3);
    close(m.nu12, ref.nu12, ref.m12 * s3);
    close(m.nu03, ref.nu03, ref.m03 * s3);
}

TEST(Moments, MatchOpenCvOnContours) {
    size_t checked = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        for (const auto& outline : outlines_from_opencv(seed)) {
            expect_matches_opencv(outline);
            ++checked;
        }
    }
    // Without this, an empty contour list would let the loop above pass having compared nothing.
    EXPECT_GT(checked, 20u);
    for (unsigned seed = 10; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        // Twenty consecutive seeds cover every remainder of 17, so the polygons have from 3 to 19
        // vertices.
        expect_matches_opencv(random_polygon(seed, 3 + static_cast<int>(seed % 17)));
    }
}

// The first point is not repeated at the end, so the outline is closed implicitly. Rounding to
// whole pixels makes area and radius slightly inexact, which the tests allow for. With 72 points
// and radius 20, point 18 lies at a quarter turn: (cx, cy + 20).
std::vector<Point> circle_outline(int cx, int cy, double radius, int points) {
    std::vector<Point> out;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        out.push_back({cx + static_cast<int>(std::lround(radius * std::cos(a))),
                       cy + static_cast<int>(std::lround(radius * std::sin(a)))});
    }
    return out;
}

// The corners are vertices of a polygon, so the area is exactly w * h, not the number of pixels
// covered.
std::vector<Point> rect_outline(int x, int y, int w, int h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// Takes the centres by value, so a test can pass entries that are already there and see in the
// result that new ones were added after them.
std::vector<Center> filter(const Mask& mask, const Contours& outlines, const BlobParams& params,
                           std::vector<Center> centers = {}) {
    TESSELO::filter_blobs(mask.pixels.data(), mask.width, outlines, centers, params);
    return centers;
}

TEST(FilterBlobs, EveryFilterOffKeepsOutlinesWithArea) {
    const Mask mask{100, 100, std::vector<uint8_t>(10000, 0)};
    // The two-point outline and the empty one have no area and so no centroid; they must yield no
    // centre. One old centre plus the rectangle and the circle makes three.
    const Contours outlines{
        rect_outline(10, 20, 10, 4), {{5, 5}, {6, 6}}, circle_outline(50, 60, 20, 72), {}};
    const std::vector<Center> centers = filter(mask, outlines, BlobParams{}, {Center{1, 2, 3.f, 4.f}});
    ASSERT_EQ(centers.size(), 3u);
    EXPECT_EQ(centers[0].x, 1); // already there, kept
    EXPECT_EQ(centers[1].x, 15);
    EXPECT_EQ(centers[1].y, 22);
    // The centre (15,22) is 5 across and 2 down from each corner, so all four distances agree and
    // the radius is sqrt(29).
    EXPECT_FLOAT_EQ(centers[1].radius, std::sqrt(25.f + 4.f));
    EXPECT_EQ(centers[1].confidence, 1.f);
    EXPECT_EQ(centers[2].x, 50);
    EXPECT_EQ(centers[2].y, 60);
    EXPECT_NEAR(centers[2].radius, 20.f, 0.8f);
    EXPECT_EQ(centers[2].confidence, 1.f);

    EXPECT_TRUE(filter(mask, {}, BlobParams{}).empty());
}

TEST(FilterBlobs, EachFilterAgainstOpenCvMeasures) {
    const Contours outlines{circle_outline(50, 50, 20, 90), rect_outline(10, 10, 2, 40),
                            rect_outline(60, 5, 30, 20), circle_outline(30, 80, 8, 40)};
    Mask mask{100, 100, std::vector<uint8_t>(10000, 0)};
    mask.pixels[50 * 100 + 50] = 255; // under the first circle's centre only

    // Reference values for one outline, in the same order as the outlines, so that index i refers
    // to the same shape in both lists.
    struct Measures {
        double area, circularity, inertia;
    };
    std::vector<Measures> measures;
    for (const auto& outline : outlines) {
        std::vector<cv::Point> pts;
        for (const Point& p : outline) {
            pts.emplace_back(p.x, p.y);
        }
        const cv::Moments m = cv::moments(pts);
        // The true argument closes the curve, adding the side from the last point back to the
        // first.
        const double perimeter = cv::arcLength(pts, true);
        // Principal second moments: eigenvalues of the covariance matrix.
        const double half_trace = (m.mu20 + m.mu02) / 2;
        const double root = std::sqrt((m.mu20 - m.mu02) * (m.mu20 - m.mu02) / 4 + m.mu11 * m.mu11);
        // Circularity is 4 pi area / perimeter squared: 1 for a perfect circle, about 0.14 for the
        // 2 x 40 rectangle. Inertia is the smaller principal moment over the larger, which for a
        // rectangle is the squared ratio of its sides: 0.0025 for 2 x 40 and 0.44 for 30 x 20.
        measures.push_back(
            {m.m00, 4 * M_PI * m.m00 / (perimeter * perimeter), (half_trace - root) / (half_trace + root)});
    }
    // Confirms that the shapes really lie on both sides of the circularity bounds used below.
    ASSERT_GT(measures[0].circularity, 0.95);
    ASSERT_LT(measures[1].circularity, 0.2);

    // The x coordinate is enough to identify an outline, because the four centres have different
    // ones: about 50, 11, 75 and 30.
    const auto kept = [&](const BlobParams& params) {
        std::vector<int> xs;
        for (const Center& c : filter(mask, outlines, params)) {
            xs.push_back(c.x);
        }
        return xs;
    };
    // Applies the rule to the OpenCV measures and lists the centres of the outlines that pass,
    // truncated to integers, in outline order; the filter has to keep that order too.
    const auto expect_kept = [&](const BlobParams& params, auto predicate) {
        std::vector<int> expected;
        for (size_t i = 0; i < outlines.size(); ++i) {
            if (predicate(measures[i])) {
                std::vector<cv::Point> pts;
                for (const Point& p : outlines[i]) {
                    pts.emplace_back(p.x, p.y);
                }
                const cv::Moments mm = cv::moments(pts);
                expected.push_back(static_cast<int>(mm.m10 / mm.m00));
            }
        }
        EXPECT_EQ(kept(params), expected);
    };

    BlobParams area;
    area.filter_by_area = true;
    area.min_area = 80;  // the thin rectangle's area is exactly 80: kept (lower bound inclusive)
    area.max_area = 600; // the wide rectangle's area is exactly 600: dropped (upper bound exclusive)
    // The circles have areas of roughly 1250 and 200, so the thin rectangle and the small circle
    // remain.
    expect_kept(area, [](const Measures& m) { return m.area >= 80 && m.area < 600; });

    BlobParams round;
    round.filter_by_circularity = true;
    round.min_circularity = 0.9f;
    round.max_circularity = 1.1f;
    // The wide rectangle reaches only 4 pi * 600 / 100 squared, about 0.75, so both rectangles are
    // dropped.
    expect_kept(round, [](const Measures& m) { return m.circularity >= 0.9 && m.circularity < 1.1; });

    BlobParams elongated;
    elongated.filter_by_inertia = true;
    elongated.min_inertia_ratio = 0.f;
    elongated.max_inertia_ratio = 0.5f;
    // Both rectangles pass, at 0.0025 and 0.44; the circles are close to 1.
    expect_kept(elongated, [](const Measures& m) { return m.inertia < 0.5; });

    // The ratio cannot exceed 1, so a limit of 2 keeps every outline and leaves the confidence to
    // check: the inertia ratio squared, for example about 0.2 for the wide rectangle.
    elongated.max_inertia_ratio = 2.f;
    const std::vector<Center> all = filter(mask, outlines, elongated);
    ASSERT_EQ(all.size(), outlines.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_NEAR(all[i].confidence, measures[i].inertia * measures[i].inertia, 1e-5);
    }

    BlobParams colour;
    colour.filter_by_color = true;
    // The colour filter looks at the mask pixel under the centre, and only (50,50) is set. Asking
    // for 255 therefore keeps the first circle, and asking for 0 keeps the other three.
    colour.color = 255;
    EXPECT_EQ(kept(colour), std::vector<int>{50});
    colour.color = 0;
    EXPECT_EQ(kept(colour).size(), outlines.size() - 1);
}

TEST(FindContours, MarksForegroundTouchingBackground) {
    {
        const Mask full{5, 4, std::vector<uint8_t>(20, 255)};
        // The buffer starts at 7, a value that is never expected, so pixels the function fails to
        // write show up. In a full mask nothing is marked, because the image edge does not count
        // as background.
        std::vector<uint8_t> edges(20, 7);
        TESSELO::find_contours(full.pixels.data(), edges.data(), 5, 4);
        EXPECT_EQ(edges, std::vector<uint8_t>(20, 0));
    }
    // One dot inside the plane, two in opposite corners and one on the left edge, since pixels on
    // the edge have fewer neighbours to examine.
    for (const Point& dot : {Point{2, 2}, Point{0, 0}, Point{4, 3}, Point{0, 2}}) {
        Mask m{5, 4, std::vector<uint8_t>(20, 0)};
        m.pixels[dot.y * 5 + dot.x] = 255;
        std::vector<uint8_t> edges(20, 7);
        TESSELO::find_contours(m.pixels.data(), edges.data(), 5, 4);
        std::vector<uint8_t> expected(20, 0);
        expected[dot.y * 5 + dot.x] = 255;
        EXPECT_EQ(edges, expected);
    }
}

TEST(FindContours, MatchesDefinitionOnRandomMasks) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        // Mostly foreground, with some mid values that are neither foreground nor background.
        Mask m = random_mask(31 + seed, 17 + seed, 0.85, seed);
        std::mt19937 rng(seed);
        for (auto& p : m.pixels) {
            // About one pixel in twenty becomes 128, whether it was foreground or background
            // before.
            if (rng() % 20 == 0) {
                p = 128;
            }
        }
        std::vector<uint8_t> edges(m.pixels.size(), 7);
        TESSELO::find_contours(m.pixels.data(), edges.data(), m.width, m.height);
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                bool mark = false;
                // Only a value of exactly 255 can be marked; 128 never is.
                if (m.at(x, y) == 255) {
                    const bool border = x == 0 || y == 0 || x == m.width - 1 || y == m.height - 1;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            // Skips the pixel itself and neighbours outside the plane, so the edge
                            // of the image never causes a mark.
                            if ((dx || dy) && nx >= 0 && ny >= 0 && nx < m.width && ny < m.height) {
                                // On the image edge only a neighbour of 0 marks the pixel, but
                                // inside any neighbour other than 255 does. A neighbour of 128
                                // therefore marks an inner pixel and leaves one on the edge
                                // unmarked.
                                mark |= border ? m.at(nx, ny) == 0 : m.at(nx, ny) != 255;
                            }
                        }
                    }
                }
                EXPECT_EQ(edges[y * m.width + x], mark ? 255 : 0) << x << "," << y << " seed " << seed;
            }
        }
    }
}

} // namespace
