// The blurs and the corner detector against the portable one-pixel-at-a-time code they had before their
// vector kernels, kept here verbatim in substance as the reference: every width from 1 to 40 (the vector
// blocks and every tail length) and every height from 1 to 12, so each vector path must give the same bytes
// and the same corners as the scalar code on every edge case. ctest runs this program twice, the second time
// with TESSELO_NO_AVX2 set, so both the AVX2 and the portable paths of the library are held to it.
#include <tesselo/box_filter.h>
#include <tesselo/fast.h>
#include <tesselo/gaussian.h>
#include <tesselo/log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using TESSELO::KeyPoint;

// --- The float-kernel Gaussian: rows into a ring of kernel-size rows, then columns, each tap fused into the
// sum in tap order. ---

namespace previous_gaussian {

// Rounds halves up after clamping: 2.5 gives 3. The clamp comes first, so the largest value is
// 255.5 before truncation and the result fits a byte. A NaN fails the first comparison and becomes
// 0.
float rounded_byte(float acc, float scale) {
    float v = acc * scale;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<float>(static_cast<int32_t>(v + 0.5f));
}

// Reads width + kernel_size - 1 samples, so the caller must have padded the row. The results are
// whole numbers already: rounding happens after the row pass and again after the column pass, and
// dropping the first would change bytes.
void correlate_row(const float* samples, const float* kernel, int32_t kernel_size, float scale, float* out,
                   int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        float acc = kernel[0] * samples[x];
        for (int32_t t = 1; t < kernel_size; ++t) {
            // A fused step rounds once, while a separate multiply and add rounds twice and can end
            // in other bytes after the final rounding.
            acc = std::fma(kernel[t], samples[x + t], acc);
        }
        out[x] = rounded_byte(acc, scale);
    }
}

// Takes one row pointer per tap; near the top and bottom several of them may point to the same
// row.
void correlate_column(const float* const* rows, const float* kernel, int32_t kernel_size, float scale,
                      uint8_t* out, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        float acc = kernel[0] * rows[0][x];
        for (int32_t t = 1; t < kernel_size; ++t) {
            acc = std::fma(kernel[t], rows[t][x], acc);
        }
        out[x] = static_cast<uint8_t>(rounded_byte(acc, scale));
    }
}

// Makes filtered rows only when the column pass needs them and keeps the last kernel_size of them
// in `ring`. Expects an odd kernel size and contiguous planes of at least one pixel; gaussian_blur
// checks the sizes.
void filter_separable(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t kernel_size,
                      const float* kernel) {
    float sum = 0.0f;
    for (int32_t k = 0; k < kernel_size; ++k) {
        sum += kernel[k];
    }
    // Dividing by the sum of the taps keeps a flat area flat whatever the kernel adds up to.
    const float scale = 1.0f / sum;
    const int32_t radius = (kernel_size - 1) / 2;
    const size_t w = static_cast<size_t>(width);
    std::vector<float> padded(w + 2 * radius);
    std::vector<float> ring(w * kernel_size);
    std::vector<const float*> window(static_cast<size_t>(kernel_size));
    // Row r overwrites row r - kernel_size, which no later window reads. With five taps row 7
    // replaces row 2 in slot 2 when y = 5 needs rows 3 to 7.
    const auto slot = [&](int32_t row) { return ring.data() + static_cast<size_t>(row % kernel_size) * w; };
    int32_t produced = 0;
    for (int32_t y = 0; y < height; ++y) {
        // The first pass makes radius + 1 rows, later ones a single row, and the last `radius`
        // passes none. With five taps and height 12, y = 0 makes rows 0 to 2, y = 9 makes row 11,
        // and y = 10 and 11 reuse what is there.
        for (const int32_t needed = std::min(y + radius, height - 1); produced <= needed; ++produced) {
            const uint8_t* row = src + static_cast<size_t>(produced) * w;
            std::fill_n(padded.begin(), radius, static_cast<float>(row[0]));
            for (int32_t x = 0; x < width; ++x) {
                padded[radius + x] = static_cast<float>(row[x]);
            }
            std::fill_n(padded.begin() + radius + width, radius, static_cast<float>(row[width - 1]));
            correlate_row(padded.data(), kernel, kernel_size, scale, slot(produced), width);
        }
        for (int32_t t = 0; t < kernel_size; ++t) {
            // Clamping repeats the border rows: five taps at y = 0 read rows 0, 0, 0, 1, 2.
            window[t] = slot(std::clamp(y - radius + t, 0, height - 1));
        }
        correlate_column(window.data(), kernel, kernel_size, scale, dst + y * w, width);
    }
}

// Refused sizes leave dst alone (the library also logs; that is tested elsewhere).
void gaussian_blur(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t kernel_size,
                   float sigma) {
    // Sizes below 3 are raised to 3 before the checks, so a size of 1 blurs like 3 and is not
    // refused.
    const int32_t k = kernel_size > 3 ? kernel_size : 3;
    // Written as a negation so that NaN takes the derived value too. A size of 3 gives sigma 0.8,
    // and 5 gives 1.1.
    if (!(sigma > 0.0f)) {
        sigma = static_cast<float>(0.15 * (k - 1) + 0.5);
    }
    if (k % 2 == 0 || width < k || height < k) {
        return;
    }
    const int32_t radius = k / 2;
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    // The factor of the normal density. filter_separable divides by the sum of the taps, so it
    // cancels out but for rounding, and the mix of double and float here decides the last bits of
    // each tap.
    const double norm = 0.3989422804014322 * (1.0 / static_cast<double>(sigma));
    for (int32_t i = -radius; i <= radius; ++i) {
        const float e = std::exp(static_cast<float>(-static_cast<int64_t>(i) * i) * 0.5f / (sigma * sigma));
        kernel[radius + i] = static_cast<float>(static_cast<double>(e) * norm);
    }
    filter_separable(src, dst, width, height, k, kernel.data());
}

} // namespace previous_gaussian

// --- The box-approximated Gaussian: three box passes with running sums. ---

namespace previous_box {

// Slides a window of 2 * radius + 1 samples along the row, with the border samples repeated
// outside it. Needs a width of at least that window, which box_pass checks. With radius 1 the row
// 10 20 30 40 gives 40, 60, 90, 110.
void row_window_sums(const uint8_t* s, uint32_t* out, int32_t width, int32_t radius) {
    uint32_t sum = static_cast<uint32_t>(radius) * s[0];
    for (int32_t x = 0; x <= radius; ++x) {
        sum += s[x];
    }
    out[0] = sum;
    for (int32_t x = 1; x <= radius; ++x) {
        // The difference may wrap below zero, but unsigned arithmetic brings the sum back to the
        // right value once it is added.
        sum += static_cast<uint32_t>(s[x + radius]) - s[0];
        out[x] = sum;
    }
    for (int32_t x = radius + 1; x < width - radius; ++x) {
        sum += static_cast<uint32_t>(s[x + radius]) - s[x - radius - 1];
        out[x] = sum;
    }
    // At a width of exactly 2 * radius + 1 the middle loop is empty and this one starts at radius
    // + 1.
    for (int32_t x = std::max(width - radius, radius + 1); x < width; ++x) {
        sum += static_cast<uint32_t>(s[width - 1]) - s[x - radius - 1];
        out[x] = sum;
    }
}

// Whole groups of eight columns are rounded to nearest in float, the remaining columns truncated
// by integer division. For area 9 a sum of 14 gives 2 in a group but 1 in the tail, so at width 10
// the last two columns follow the other rule. Using one rule throughout would change the reference
// bytes.
void store_means(const uint32_t* sums, uint8_t* out, int32_t width, uint32_t area) {
    const float inverse = 1.0f / static_cast<float>(area);
    const int32_t grouped = width / 8 * 8;
    for (int32_t x = 0; x < grouped; ++x) {
        out[x] = static_cast<uint8_t>(static_cast<int32_t>(0.5f + static_cast<float>(sums[x]) * inverse));
    }
    for (int32_t x = grouped; x < width; ++x) {
        out[x] = static_cast<uint8_t>(sums[x] / area);
    }
}

// One pass over whole planes: row sums of every row, then the columns slid down the plane.
void box_pass(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius) {
    // Widened before doubling, so that a large radius can't overflow.
    const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
    const size_t w = static_cast<size_t>(width);
    // A window that does not fit in the plane turns the pass into a plain copy.
    if (radius < 0 || side > width || side > height) {
        std::memmove(dst, src, w * height);
        return;
    }
    const uint32_t area = static_cast<uint32_t>(side * side);
    std::vector<uint32_t> sums(w * height), columns(w);
    for (int32_t y = 0; y < height; ++y) {
        row_window_sums(src + y * w, sums.data() + y * w, width, radius);
    }
    const auto row = [&](int32_t y) { return sums.data() + static_cast<size_t>(y) * w; };
    for (int32_t y = 0; y < height; ++y) {
        if (y == 0) {
            for (size_t x = 0; x < w; ++x) {
                // Row 0 counts radius + 1 times: once for itself and once for each of the `radius`
                // rows missing above it.
                columns[x] = static_cast<uint32_t>(radius + 1) * row(0)[x];
            }
            for (int32_t r = 1; r <= radius; ++r) {
                for (size_t x = 0; x < w; ++x) {
                    columns[x] += row(r)[x];
                }
            }
        } else {
            // Both rows are clamped, so at the top row 0 leaves once for each repeat counted at
            // the start, and at the bottom the last row enters again.
            const uint32_t* entering = row(std::min(y + radius, height - 1));
            const uint32_t* leaving = row(std::max(y - radius - 1, 0));
            for (size_t x = 0; x < w; ++x) {
                columns[x] += entering[x] - leaving[x];
            }
        }
        store_means(columns.data(), dst + y * w, width, area);
    }
}

// Picks three odd sizes, `count` of them `wl` and the rest wl + 2, to come near the variance of
// the Gaussian. For sigma 2 the root of 17 floors to 4, made odd as 3; m is -24 / -16 = 1.5,
// rounded to 2, which gives 3, 3, 5.
std::array<int32_t, 3> three_boxes(float sigma) {
    const float sigma2 = sigma * sigma;
    int32_t wl = static_cast<int32_t>(std::floor(std::sqrt(4.0f * sigma2 + 1.0f)));
    wl = wl % 2 == 0 ? wl - 1 : wl;
    const float wlf = static_cast<float>(wl);
    const float m = (12.0f * sigma2 - 3.0f * wlf * wlf - 12.0f * wlf - 9.0f) / (-4.0f * wlf - 4.0f);
    const float rounded = std::round(m);
    const int32_t count = rounded > 0.0f ? (rounded < 3.0f ? static_cast<int32_t>(rounded) : 3) : 0;
    return {0 < count ? wl : wl + 2, 1 < count ? wl : wl + 2, 2 < count ? wl : wl + 2};
}

void gaussian_blur_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, float sigma) {
    const std::array<int32_t, 3> sizes = three_boxes(sigma);
    std::vector<uint8_t> between(static_cast<size_t>(width) * height);
    // Each size is passed as a radius, so 1 averages 3 x 3 pixels and 5 averages 11 x 11. The
    // passes go from src to dst to `between` and back to dst, so no pass reads the plane it is
    // writing.
    box_pass(src, dst, width, height, sizes[0]);
    box_pass(dst, between.data(), width, height, sizes[1]);
    box_pass(between.data(), dst, width, height, sizes[2]);
}

} // namespace previous_box

// --- FAST 9 of 16: class-table prefilter, walked arcs, scalar score, three-row suppression. ---

namespace previous_fast {

constexpr int kCircle = 16;
constexpr int kArc = 9;
// The circle followed by its first nine points again, so that arcs running past point 15 can be
// indexed without a modulo.
constexpr int kOffsets = kCircle + kArc;
constexpr int kDx[kCircle] = {0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1};
constexpr int kDy[kCircle] = {3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1, 0, 1, 2, 3};

// Finds the highest threshold at which the pixel is still a corner: the best arc's smallest
// difference, less one as the test is strict. A centre of 100 with nine adjacent points at 60 and
// the rest at 100 scores 39. Expects a pixel that is_corner accepted at `threshold`; otherwise the
// result is threshold - 1.
int corner_score(const uint8_t* p, const int* offsets, int threshold) {
    const int v = p[0];
    int d[kOffsets];
    for (int k = 0; k < kOffsets; ++k) {
        d[k] = v - p[offsets[k]];
    }
    int a0 = threshold;
    for (int k = 0; k < kCircle; k += 2) {
        // Each even k serves two arcs, k to k + 8 and k + 1 to k + 9, which share the eight points
        // between. If three of these can't beat the best so far, neither arc can.
        int a = std::min({d[k + 1], d[k + 2], d[k + 3]});
        if (a <= a0) {
            continue;
        }
        a = std::min({a, d[k + 4], d[k + 5], d[k + 6], d[k + 7], d[k + 8]});
        a0 = std::max({a0, std::min(a, d[k]), std::min(a, d[k + 9])});
    }
    // The search for brighter arcs starts from the best darker one, so `b0` ends as the negated
    // best of both.
    int b0 = -a0;
    for (int k = 0; k < kCircle; k += 2) {
        int b = std::max({d[k + 1], d[k + 2], d[k + 3], d[k + 4], d[k + 5]});
        if (b >= b0) {
            continue;
        }
        b = std::max({b, d[k + 6], d[k + 7], d[k + 8]});
        b0 = std::min({b0, std::max(b, d[k]), std::max(b, d[k + 9])});
    }
    return -b0 - 1;
}

// Looks for nine points in a row that satisfy `beyond`. A run that starts at point 15 ends at
// index 23, inside the extended table.
template <typename Beyond> bool has_arc(const uint8_t* p, const int* offsets, Beyond beyond) {
    int count = 0;
    for (int k = 0; k < kOffsets; ++k) {
        if (beyond(p[offsets[k]])) {
            if (++count >= kArc) {
                return true;
            }
        } else {
            count = 0;
        }
    }
    return false;
}

// Rejects most cheaply by opposite pairs before walking the arc. Nine adjacent points out of
// sixteen include at least one of any two opposite ones, so a corner keeps its bit through all
// eight pairs. Passing is not enough, since the points need not be adjacent, so has_arc decides.
bool is_corner(const uint8_t* p, const int* offsets, const std::array<uint8_t, 511>& classes, int threshold) {
    const int v = p[0];
    // Shifted by the centre value, so that indexing with a neighbour's value looks up the class of
    // neighbour minus centre: bit 1 for darker, bit 2 for brighter. The index stays within 0 to
    // 510.
    const uint8_t* c = classes.data() + 255 - v;
    const auto cls = [&](int k) { return c[p[offsets[k]]]; };
    int d = cls(0) | cls(8);
    if (d == 0) {
        return false;
    }
    d &= (cls(2) | cls(10)) & (cls(4) | cls(12)) & (cls(6) | cls(14));
    if (d == 0) {
        return false;
    }
    d &= (cls(1) | cls(9)) & (cls(3) | cls(11)) & (cls(5) | cls(13)) & (cls(7) | cls(15));
    if ((d & 1) != 0 && has_arc(p, offsets, [&](int x) { return x < v - threshold; })) {
        return true;
    }
    return (d & 2) != 0 && has_arc(p, offsets, [&](int x) { return x > v + threshold; });
}

// One-channel contiguous planes only.
std::vector<KeyPoint> fast_9_16(const uint8_t* grey, int32_t width, int32_t height, int32_t threshold,
                                bool nonmax, const uint8_t* mask) {
    std::vector<KeyPoint> keypoints;
    // The circle has radius 3, so a smaller plane has no pixel with a whole circle around it.
    if (width < 7 || height < 7) {
        return keypoints;
    }
    const int t = std::clamp(threshold, 0, 255);
    const size_t w = static_cast<size_t>(width);
    int offsets[kOffsets];
    for (int k = 0; k < kOffsets; ++k) {
        offsets[k] = kDy[k % kCircle] * width + kDx[k % kCircle];
    }
    std::array<uint8_t, 511> classes{};
    for (int i = -255; i <= 255; ++i) {
        classes[i + 255] = static_cast<uint8_t>(i < -t ? 1 : i > t ? 2 : 0);
    }
    std::vector<uint8_t> scores(3 * w);
    // Each of the three rows holds its corner count first and then the x positions, hence w + 1
    // entries.
    std::vector<int32_t> corners(3 * (w + 1));
    const auto score_row = [&](int32_t y) { return scores.data() + static_cast<size_t>(y % 3) * w; };
    const auto corner_row = [&](int32_t y) { return corners.data() + static_cast<size_t>(y % 3) * (w + 1); };
    // Runs one row past the last that can hold corners. Row y - 1 is emitted only once row y is
    // scored, so the extra turn leaves a zeroed row below and emits the last one. At height 7, y =
    // 3 finds corners and y = 4 emits them.
    for (int32_t y = 3; y < height - 2; ++y) {
        uint8_t* score = score_row(y);
        int32_t* found = corner_row(y);
        // The slot still holds the scores of the row three above.
        std::memset(score, 0, w);
        int32_t count = 0;
        if (y < height - 3) {
            const uint8_t* row = grey + static_cast<size_t>(y) * w;
            const uint8_t* row_mask = mask != nullptr ? mask + static_cast<size_t>(y) * w : nullptr;
            for (int32_t x = 3; x < width - 3; ++x) {
                if ((row_mask == nullptr || row_mask[x] != 0) && is_corner(row + x, offsets, classes, t)) {
                    found[1 + count++] = x;
                    if (nonmax) {
                        score[x] = static_cast<uint8_t>(corner_score(row + x, offsets, t));
                    }
                }
            }
        }
        found[0] = count;
        if (y == 3) {
            continue;
        }
        // At y = 4 this is the slot of row 2, never scored and still zero from its construction.
        const uint8_t* above = score_row(y - 2);
        const uint8_t* centre = score_row(y - 1);
        const int32_t* emit = corner_row(y - 1);
        for (int32_t i = 0; i < emit[0]; ++i) {
            const int32_t cx = emit[1 + i];
            const int s = centre[cx];
            // The comparisons are strict, so two adjacent corners with equal scores suppress each
            // other and neither is reported.
            if (!nonmax || (s > centre[cx - 1] && s > centre[cx + 1] && s > above[cx - 1] && s > above[cx] &&
                            s > above[cx + 1] && s > score[cx - 1] && s > score[cx] && s > score[cx + 1])) {
                keypoints.push_back(KeyPoint{cx, y - 1, nonmax ? static_cast<float>(s) : 0.0f});
            }
        }
    }
    return keypoints;
}

} // namespace previous_fast

void ignore_log(const char*, va_list) {}

// Drops log lines for the length of each test, since the sweeps include many refused sizes.
class ScalarReference : public testing::Test {
protected:
    void SetUp() override { TESSELO::log_set_callback(ignore_log); }
    void TearDown() override { TESSELO::log_set_callback(nullptr); }
};

// Noise over a few smooth steps: flat stretches, edges and grain, so every rounding case and plenty of
// corners of every score turn up even in small planes.
std::vector<uint8_t> plane(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(-30, 30);
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Steps of 0, 100 and 200 in tiles 5 wide and 3 high, shifted along by one for each
            // tile row.
            const int base = ((x / 5 + y / 3) % 3) * 100;
            bytes[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(std::clamp(base + grain(rng), 0, 255));
        }
    }
    // The seeds are built from h * 100 + w plus a constant, so this depends on the width alone: in
    // the first test, on widths divisible by 5.
    if (seed % 5 == 0) {
        // Some planes take the full range, so the clamps at 0 and 255 matter.
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(rng());
        }
    }
    return bytes;
}

constexpr int kMaxWidth = 40;
constexpr int kMaxHeight = 12;

TEST_F(ScalarReference, GaussianBlurOfEverySmallSize) {
    for (int h = 1; h <= kMaxHeight; ++h) {
        for (int w = 1; w <= kMaxWidth; ++w) {
            const auto src = plane(w, h, static_cast<uint32_t>(h * 100 + w));
            for (const int k : {1, 3, 5, 7, 9, 11, 13}) {
                for (const float sigma : {0.0f, 0.6f, 2.3f}) {
                    // Both buffers start out as 7, so for a refused size they agree only if the
                    // library leaves its output untouched as well.
                    std::vector<uint8_t> expected(src.size(), 7), actual(src.size(), 7);
                    previous_gaussian::gaussian_blur(src.data(), expected.data(), w, h, k, sigma);
                    TESSELO::gaussian_blur(src.data(), actual.data(), w, h, k, sigma);
                    ASSERT_EQ(actual, expected) << w << "x" << h << " k " << k << " sigma " << sigma;
                }
            }
        }
    }
}

TEST_F(ScalarReference, GaussianBlurFastOfEverySmallSize) {
    for (int h = 1; h <= kMaxHeight; ++h) {
        for (int w = 1; w <= kMaxWidth; ++w) {
            const auto src = plane(w, h, static_cast<uint32_t>(h * 100 + w + 7));
            // Box sizes 1 1 1, 1 1 3, 3 3 5 and 5 5 5: windows from 3 up to beyond the plane.
            for (const float sigma : {0.0f, 1.0f, 2.0f, 3.0f}) {
                std::vector<uint8_t> expected(src.size()), actual(src.size());
                previous_box::gaussian_blur_fast(src.data(), expected.data(), w, h, sigma);
                ASSERT_EQ(TESSELO::gaussian_blur_fast(src.data(), actual.data(), w, h, sigma), 0);
                ASSERT_EQ(actual, expected) << w << "x" << h << " sigma " << sigma;
            }
        }
    }
}

TEST_F(ScalarReference, FastCornersOfEverySmallSize) {
    size_t corners = 0;
    for (int h = 1; h <= kMaxHeight; ++h) {
        for (int w = 1; w <= kMaxWidth; ++w) {
            const auto grey = plane(w, h, static_cast<uint32_t>(h * 100 + w + 13));
            std::vector<uint8_t> mask(grey.size());
            std::mt19937 rng(static_cast<uint32_t>(w * h));
            for (uint8_t& m : mask) {
                // Masks out about one pixel in four.
                m = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : 1);
            }
            for (const int threshold : {0, 12, 40, 255}) {
                for (const bool nonmax : {true, false}) {
                    for (const uint8_t* m :
                         {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(mask.data())}) {
                        const auto expected =
                            previous_fast::fast_9_16(grey.data(), w, h, threshold, nonmax, m);
                        // Starts with one entry, so the comparison also requires the library to
                        // discard what the vector held before.
                        std::vector<KeyPoint> actual{{1, 1, 1.0f}};
                        TESSELO::fast_9_16(grey.data(), actual, w, h, 1, w, 0, threshold, nonmax, m);
                        ASSERT_EQ(actual, expected) << w << "x" << h << " t " << threshold
                                                    << (nonmax ? " nonmax" : "") << (m ? " mask" : "");
                        corners += expected.size();
                    }
                }
            }
        }
    }
    // Keeps the sweep from passing on empty results alone.
    EXPECT_GT(corners, 1000u);
}

} // namespace
