/*
 * Checks the flood fill in three ways: against OpenCV on random pictures, against a plain
 * breadth-first fill where a radius limits the reach, and against hand-counted results on small
 * pictures. Seeded generators build the input, each fill helper turns it into a Fill, and
 * expect_same compares two of those. The mask is both input and output: nonzero pixels block the
 * fill, and filled pixels come back as 255. The last tests cover refused calls, which return 0 and
 * leave bounds and mask as they were, and runs with failing allocations.
 */
#include <tesselo/flood_fill.h>

#include "support/mask_allocation_probe.h"
#include "support/mask_log_recorder.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using TESSELO::ImageData;
using TESSELO::Point;
using TESSELO::Rect;

// Owns RGBA pixels in rows of stride bytes. The stride may exceed width * 4, so pixels are reached
// through at() or the same arithmetic, not by x and width alone.
struct Picture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> rgba;

    // The view borrows rgba, so the Picture must outlive it and rgba must not be resized
    // meanwhile. The cast is needed because ImageData holds a non-const pointer, even for input.
    ImageData image() const { return {const_cast<uint8_t*>(rgba.data()), width, height, 4, stride, 0, 0}; }
    const uint8_t* at(int x, int y) const { return rgba.data() + static_cast<size_t>(y) * stride + 4 * x; }
};

// Wraps the vector as a packed one-channel view whose stride equals the width. It borrows the
// storage, so results land in the caller's vector.
ImageData mask_data(std::vector<uint8_t>& mask, int width, int height) {
    return {mask.data(), width, height, 1, width, 0, 0};
}

// Regions of a few colours with small per-pixel jitter, random alpha, and rows padded past the pixels.
Picture random_picture(uint32_t seed, int max_side = 48, int max_block = 6) {
    // The order of the draws is part of the input: adding or moving one changes the values drawn
    // after it for the same seed.
    std::mt19937 rng(seed);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Picture p;
    p.width = uniform(1, max_side);
    p.height = uniform(1, max_side);
    // Rows get 0, 4 or 8 bytes of padding, which keep the 0xEE fill because the loops below write
    // only the pixels.
    p.stride = p.width * 4 + uniform(0, 2) * 4;
    p.rgba.assign(static_cast<size_t>(p.stride) * p.height, 0xEE);
    const int block = uniform(1, max_block);
    // About one picture in four has no jitter, so its blocks are exactly uniform and even
    // tolerance 0 can fill whole regions.
    const int jitter = uniform(0, 3) == 0 ? 0 : uniform(1, 30);
    // The first and last colours differ by 5 in each channel. Without jitter, tolerance 1 keeps
    // them apart and tolerance 12 joins them.
    const int colours[4][3] = {{200, 40, 40}, {40, 200, 40}, {60, 60, 220}, {205, 45, 35}};
    // The extra column and row hold the partial blocks at the right and bottom edges: width 10
    // with block 4 reaches x / block = 2, so three columns are needed.
    std::vector<int> cells(static_cast<size_t>((p.width / block + 1) * (p.height / block + 1)));
    for (auto& cell : cells) {
        cell = uniform(0, 3);
    }
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int* c =
                colours[cells[static_cast<size_t>((y / block) * (p.width / block + 1) + x / block)]];
            uint8_t* px = p.rgba.data() + static_cast<size_t>(y) * p.stride + 4 * x;
            for (int k = 0; k < 3; ++k) {
                // With these colours and a jitter of at most 30, channels stay within 5 to 250.
                // The clamp starts to matter if either range is widened.
                px[k] =
                    static_cast<uint8_t>(std::clamp(c[k] + (jitter ? uniform(-jitter, jitter) : 0), 0, 255));
            }
            px[3] = static_cast<uint8_t>(uniform(0, 255)); // never compared
        }
    }
    return p;
}

// Makes a packed mask in which about 0, 10 or 20 percent of the pixels are barriers. Multiplying
// the seed keeps this stream apart from the one random_picture draws from the same number.
std::vector<uint8_t> random_barriers(uint32_t seed, int width, int height) {
    std::mt19937 rng(seed * 7919u);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
    const int percent = uniform(0, 2) * 10;
    for (auto& m : mask) {
        if (uniform(0, 99) < percent) {
            // Barrier values span 1 to 255, since a pixel blocks by being nonzero. A barrier of
            // 255 looks just like a filled pixel afterwards, so area and bounds are compared as
            // well as the mask.
            m = static_cast<uint8_t>(uniform(1, 255));
        }
    }
    return mask;
}

// What one fill produced: the mask after the call, the bounding box as x, y, width and height, and
// the number of pixels filled.
struct Fill {
    std::vector<uint8_t> mask;
    Rect bounds;
    int area = 0;
};

// Breadth-first fill from the definition: 4-neighbours, free in the mask, RGB within the tolerance of the
// seed's colour, Euclidean distance from the seed at most the radius (any distance when radius < 1).
Fill naive_fill(const Picture& p, std::vector<uint8_t> mask, Point seed, int radius, int tolerance) {
    Fill f{std::move(mask), {0, 0, 0, 0}, 0};
    const uint8_t* s = p.at(seed.x, seed.y);
    // Reads f.mask as it is being filled, so visited pixels are refused just like barriers. The
    // range test must come first, because it guards the mask index after it. Colours are compared
    // with the seed, not with the neighbour, so the fill can't drift along a gradient.
    auto passes = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height ||
            f.mask[static_cast<size_t>(y) * p.width + x] != 0) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            if (std::abs(p.at(x, y)[k] - s[k]) > tolerance) {
                return false;
            }
        }
        // The limit is inclusive: with radius 2 the offset (2, 0) passes, while (2, 1) lies at
        // 2.236 and fails.
        return radius < 1 || std::hypot(x - seed.x, y - seed.y) <= radius;
    };
    // The seed always matches its own colour and distance, so this fails only on a barrier and
    // leaves area and bounds at zero.
    if (!passes(seed.x, seed.y)) {
        return f;
    }
    int min_x = seed.x, max_x = seed.x, min_y = seed.y, max_y = seed.y;
    std::deque<Point> queue{seed};
    // Pixels are marked when queued, not when taken out. Otherwise two neighbours could queue the
    // same pixel and area would count it twice.
    f.mask[static_cast<size_t>(seed.y) * p.width + seed.x] = 255;
    while (!queue.empty()) {
        const Point q = queue.front();
        queue.pop_front();
        ++f.area;
        min_x = std::min(min_x, q.x);
        max_x = std::max(max_x, q.x);
        min_y = std::min(min_y, q.y);
        max_y = std::max(max_y, q.y);
        for (const Point d : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}}) {
            if (passes(q.x + d.x, q.y + d.y)) {
                f.mask[static_cast<size_t>(q.y + d.y) * p.width + q.x + d.x] = 255;
                queue.push_back({q.x + d.x, q.y + d.y});
            }
        }
    }
    // The maxima are inclusive, hence the + 1: a single pixel gives a box of 1 by 1.
    f.bounds = {min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
    return f;
}

// Runs the same fill through OpenCV, which has no radius, so it can only stand against calls
// without a limit. Alpha is dropped first because floodFill takes one or three channels.
Fill opencv_fill(const Picture& p, const std::vector<uint8_t>& mask, Point seed, int tolerance) {
    const cv::Mat rgba(p.height, p.width, CV_8UC4, const_cast<uint8_t*>(p.rgba.data()),
                       static_cast<size_t>(p.stride));
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    // floodFill wants a mask one pixel larger on each side, so picture pixel (x, y) sits at (x +
    // 1, y + 1). The barriers are copied into that inner area, and the loop below cuts the border
    // off again.
    cv::Mat cv_mask(p.height + 2, p.width + 2, CV_8UC1, cv::Scalar(0));
    cv::Mat(p.height, p.width, CV_8UC1, const_cast<uint8_t*>(mask.data()))
        .copyTo(cv_mask(cv::Rect(1, 1, p.width, p.height)));
    cv::Rect rect;
    // 4 selects edge neighbours only, FIXED_RANGE compares with the seed instead of the neighbour,
    // and MASK_ONLY leaves the picture alone. The value in bits 8 to 15 is what gets written to
    // the mask; 255 makes it comparable with our result.
    const int flags = 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8);
    Fill f;
    f.area = cv::floodFill(rgb, cv_mask, cv::Point(seed.x, seed.y), cv::Scalar(), &rect,
                           cv::Scalar::all(tolerance), cv::Scalar::all(tolerance), flags);
    f.bounds = {rect.x, rect.y, rect.width, rect.height};
    f.mask.resize(mask.size());
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(cv_mask.ptr<uint8_t>(y + 1) + 1, p.width,
                    f.mask.begin() + static_cast<ptrdiff_t>(y) * p.width);
    }
    return f;
}

// Takes the mask by value, so the caller's barriers can be reused for the reference. The bounds
// start at -7, a value no fill gives, which shows whether the call wrote them.
Fill ours(const Picture& p, std::vector<uint8_t> mask, Point seed, int radius, int tolerance) {
    Fill f{std::move(mask), {-7, -7, -7, -7}, 0};
    f.area = TESSELO::flood_fill(p.image(), mask_data(f.mask, p.width, p.height), seed, f.bounds, radius,
                                 tolerance);
    return f;
}

void expect_same(const Fill& a, const Fill& b, const std::string& what) {
    EXPECT_EQ(a.area, b.area) << what;
    EXPECT_EQ(a.bounds, b.bounds) << what;
    EXPECT_EQ(a.mask, b.mask) << what;
}

// 0 demands equal colours and 255 accepts every colour. Without jitter, 170 still separates the
// blue colour, 180 or more away from the others in its last channel, while joining the remaining
// three.
const int kTolerances[] = {0, 1, 12, 40, 170, 255};

TEST(FloodFill, MatchesOpenCVFixedRangeMaskOnly) {
    struct Family {
        const char* name;
        uint32_t seed_offset;
        uint32_t pictures;
        int max_side;
        int max_block;
    };
    // The wide pictures with large blocks have runs long enough to be grown and searched many pixels at a
    // time, ending at every offset within such a step, at the picture's edges and at barriers.
    const Family families[] = {{"small", 0, 150, 48, 6}, {"wide", 5000, 60, 300, 60}};
    for (const Family& family : families) {
        for (uint32_t seed = 1; seed <= family.pictures; ++seed) {
            const Picture p = random_picture(seed + family.seed_offset, family.max_side, family.max_block);
            const std::vector<uint8_t> barriers =
                random_barriers(seed + family.seed_offset, p.width, p.height);
            std::mt19937 rng(seed);
            for (int tolerance : kTolerances) {
                // Braced initialisers run left to right, so x is drawn before y. Both are drawn
                // before the barrier check, so a skipped start doesn't shift the later ones.
                const Point start{std::uniform_int_distribution<int>(0, p.width - 1)(rng),
                                  std::uniform_int_distribution<int>(0, p.height - 1)(rng)};
                if (barriers[static_cast<size_t>(start.y) * p.width + start.x] != 0) {
                    continue; // covered by SeedOnBarrier
                }
                const std::string what = std::string(family.name) + " picture " + std::to_string(seed) +
                                         " tolerance " + std::to_string(tolerance);
                const Fill result = ours(p, barriers, start, 0, tolerance);
                expect_same(result, opencv_fill(p, barriers, start, tolerance), what);
                // A free seed fills at least itself; this rules out two results that agree on
                // nothing.
                EXPECT_GT(result.area, 0) << what;
            }
        }
    }
}

// Uses the breadth-first reference, since OpenCV can't limit the distance. The seed offset gives
// pictures other than those of the OpenCV comparison.
TEST(FloodFill, RadiusLimitsTheDistanceFromTheSeed) {
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        const Picture p = random_picture(seed + 1000);
        const std::vector<uint8_t> barriers = random_barriers(seed + 1000, p.width, p.height);
        std::mt19937 rng(seed);
        // -3 and 0 mean no limit. Sides are at most 48, so the farthest pixel is about 66.5 away:
        // radius 100 sets a limit that excludes nothing and must give the same as none.
        for (int radius : {-3, 0, 1, 2, 5, 13, 100}) {
            const Point start{std::uniform_int_distribution<int>(0, p.width - 1)(rng),
                              std::uniform_int_distribution<int>(0, p.height - 1)(rng)};
            if (barriers[static_cast<size_t>(start.y) * p.width + start.x] != 0) {
                continue;
            }
            const int tolerance = kTolerances[seed % std::size(kTolerances)];
            expect_same(ours(p, barriers, start, radius, tolerance),
                        naive_fill(p, barriers, start, radius, tolerance),
                        "picture " + std::to_string(seed) + " radius " + std::to_string(radius));
        }
    }
}

// Builds an unpadded picture of one colour whose alpha changes from pixel to pixel (0, 52, 104 and
// so on, modulo 256), so a fill that compared alpha would stop early at small tolerances.
Picture uniform_picture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    Picture p{width, height, width * 4, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = static_cast<uint8_t>(i * 13);
    }
    return p;
}

TEST(FloodFill, UniformPicture) {
    const Picture p = uniform_picture(10, 10, 30, 60, 90);
    struct Case {
        int radius;
        int area;
        Rect bounds;
    };
    // Radius 1 reaches the four direct neighbours (distance 1) but not the diagonals (1.414).
    for (const Case c : {Case{0, 100, {0, 0, 10, 10}}, Case{1, 5, {3, 4, 3, 3}}, Case{2, 13, {2, 3, 5, 5}}}) {
        // Around the seed (4, 5), radius 2 covers the 13 offsets with dx * dx + dy * dy <= 4, in a
        // box from (2, 3) that is 5 wide and 5 high.
        const Fill f = ours(p, std::vector<uint8_t>(100, 0), {4, 5}, c.radius, 0);
        EXPECT_EQ(f.area, c.area) << c.radius;
        EXPECT_EQ(f.bounds, c.bounds) << c.radius;
        EXPECT_EQ(std::count(f.mask.begin(), f.mask.end(), 255), c.area) << c.radius;
    }
}

TEST(FloodFill, BarriersAndCornerContacts) {
    // Two squares of the seed's colour touching only at a corner, on another colour.
    Picture p = uniform_picture(8, 8, 0, 0, 0);
    auto paint = [&p](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                uint8_t* px = p.rgba.data() + static_cast<size_t>(y) * p.stride + 4 * x;
                px[0] = px[1] = px[2] = 250;
            }
        }
    };
    paint(0, 0, 3, 3);
    paint(4, 4, 7, 7);
    std::vector<uint8_t> mask(64, 0);
    mask[1 * 8 + 1] = 3; // a barrier inside the seed's square keeps its value
    const Fill f = ours(p, mask, {0, 0}, 0, 10);
    // The 4 by 4 square less its barrier. The second square meets the first only where (3, 3) and
    // (4, 4) touch diagonally, so a fill using 8 neighbours would spill into it.
    EXPECT_EQ(f.area, 15);
    EXPECT_EQ(f.bounds, (Rect{0, 0, 4, 4}));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t expected = x == 1 && y == 1 ? 3 : x < 4 && y < 4 ? 255 : 0;
            EXPECT_EQ(f.mask[static_cast<size_t>(y) * 8 + x], expected) << x << "," << y;
        }
    }
}

TEST(FloodFill, ToleranceZeroIgnoresAlpha) {
    Picture p = uniform_picture(6, 1, 10, 20, 30);
    p.rgba[4 * 3 + 2] = 31; // pixel 3 differs by one in channel 2
    const Fill f = ours(p, std::vector<uint8_t>(6, 0), {0, 0}, 0, 0);
    // Pixels 4 and 5 have the seed's colour but lie behind pixel 3, so they stay empty. Tolerance
    // 1 lets the fill through to all six.
    EXPECT_EQ(f.area, 3);
    EXPECT_EQ(f.mask, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(ours(p, std::vector<uint8_t>(6, 0), {0, 0}, 0, 1).area, 6);
}

TEST(FloodFill, SeedOnBarrier) {
    const Picture p = uniform_picture(5, 5, 1, 2, 3);
    std::vector<uint8_t> mask(25, 0);
    mask[12] = 1;
    // A blocked seed is a valid call with an empty result: bounds are written as zeros, unlike a
    // refused call, which leaves them at -7.
    const Fill f = ours(p, mask, {2, 2}, 0, 255);
    EXPECT_EQ(f.area, 0);
    EXPECT_EQ(f.bounds, (Rect{0, 0, 0, 0}));
    EXPECT_EQ(f.mask, mask);
}

TEST(FloodFill, LargestAcceptedAndRejectedWidths) {
    mask_fixtures::LogRecorder log;
    const Picture widest = uniform_picture(65535, 2, 9, 9, 9);
    // Starting at the last pixel makes the fill run the full width leftwards and up a row. The
    // area, 131070, doesn't fit in 16 bits.
    const Fill f = ours(widest, std::vector<uint8_t>(65535 * 2, 0), {65534, 1}, 0, 0);
    EXPECT_EQ(f.area, 65535 * 2);
    EXPECT_EQ(f.bounds, (Rect{0, 0, 65535, 2}));
    EXPECT_TRUE(log.seen().empty());

    for (const auto& [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        log.clear();
        const Picture too_big = uniform_picture(w, h, 9, 9, 9);
        std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
        const Fill rejected = ours(too_big, mask, {0, 0}, 0, 0);
        EXPECT_EQ(rejected.area, 0);
        EXPECT_EQ(rejected.bounds, (Rect{-7, -7, -7, -7}));
        EXPECT_EQ(rejected.mask, mask);
        EXPECT_EQ(log.seen(), std::vector<std::string>{"image width and height must be less than 65536!\n"});
    }
}

TEST(FloodFill, ChecksComeInOrderAndLeaveOutputsAlone) {
    const Picture p = uniform_picture(4, 3, 5, 5, 5);
    // Matches the 4 by 3 picture; small_mask, wrapped as 3 by 2, is there to fail the size check.
    std::vector<uint8_t> mask_pixels(12, 0);
    std::vector<uint8_t> small_mask(6, 0);
    struct Case {
        const char* name;
        int channels;
        bool mask_matches;
        int mask_channels;
        Point seed;
        int tolerance;
        std::string message;
    };
    const std::string channels = "input channels must be 4!\n";
    const std::string mask_size = "mask size must be same as image, mask channel must be one!\n";
    const std::string seed_range = "seed point must be between (0,0) and (width-1, height-1)!\n";
    const std::string tolerance = "threshold must be between 0 and 255!\n";
    // Each case breaks every later check too: only the first one speaks.
    const Case cases[] = {
        {"3 channels", 3, false, 3, {-1, 0}, 256, channels},
        {"mask size", 4, false, 1, {-1, 0}, 256, mask_size},
        {"mask channels", 4, true, 3, {4, 0}, -1, mask_size},
        {"seed x negative", 4, true, 1, {-1, 0}, 256, seed_range},
        {"seed x at width", 4, true, 1, {4, 0}, 256, seed_range},
        {"seed y at height", 4, true, 1, {0, 3}, -1, seed_range},
        {"seed y negative", 4, true, 1, {0, -1}, -1, seed_range},
        {"tolerance 256", 4, true, 1, {3, 2}, 256, tolerance},
        {"tolerance -1", 4, true, 1, {0, 0}, -1, tolerance},
    };
    mask_fixtures::LogRecorder log;
    for (const auto& c : cases) {
        log.clear();
        ImageData image = p.image();
        // Only the views change, not the buffers behind them. A mask view with 3 channels
        // describes more bytes than mask_pixels has, so the call must refuse before touching
        // pixels.
        image.channels = c.channels;
        ImageData mask = c.mask_matches ? mask_data(mask_pixels, 4, 3) : mask_data(small_mask, 3, 2);
        mask.channels = c.mask_channels;
        Rect bounds{-7, -7, -7, -7};
        EXPECT_EQ(TESSELO::flood_fill(image, mask, c.seed, bounds, 0, c.tolerance), 0) << c.name;
        EXPECT_EQ(log.seen(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(bounds, (Rect{-7, -7, -7, -7})) << c.name;
        EXPECT_EQ(std::count(mask_pixels.begin(), mask_pixels.end(), 0), 12) << c.name;
    }
    // With logging silenced a failing call still returns 0.
    TESSELO::log_set_callback(nullptr);
    Rect bounds;
    ImageData rgb = p.image();
    rgb.channels = 3;
    EXPECT_EQ(TESSELO::flood_fill(rgb, mask_data(mask_pixels, 4, 3), {0, 0}, bounds, 0, 0), 0);
}

TEST(FloodFill, AllocationFailureReleasesEverything) {
    const Picture p = random_picture(3);
    const std::vector<uint8_t> barriers = random_barriers(3, p.width, p.height);
    Fill last;
    int runs = 0;
    // A failed run may have filled part of the region already: every run starts from the barriers.
    const bool clean = mask_fixtures::allocation_probe::every_failure_releases_everything(
        [&] {
            std::vector<uint8_t> mask = barriers;
            Rect bounds;
            const int area =
                TESSELO::flood_fill(p.image(), mask_data(mask, p.width, p.height), {0, 0}, bounds, 0, 40);
            // Each run overwrites last, so after the probe it holds the final run, which the
            // comparison below requires to be a complete fill.
            last = {std::move(mask), bounds, area};
        },
        runs);
    EXPECT_TRUE(clean) << "after " << runs << " failed runs";
    EXPECT_GE(runs, 1);
    expect_same(last, naive_fill(p, barriers, {0, 0}, 0, 40), "last run");
}

} // namespace
