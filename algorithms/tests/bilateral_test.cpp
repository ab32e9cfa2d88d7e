/*
 * Checks TESSELO::bilateral_filter byte for byte against a slow model built in this test, and then
 * against properties the filter should have whatever the model says. The model runs a row pass and
 * then a column pass, each a forward and a backward recursion whose sums are divided by their
 * weights. Random images from fixed seeds feed both sides, so a failure repeats. Log output goes
 * through a callback into a shared list, which the fixture empties before each test, so tests can
 * also assert on what was logged or that nothing was.
 */
#include <tesselo/tesselo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Global because the log callback is a plain function that receives no context pointer, so it has
// nowhere else to store what it hears.
std::vector<std::string> g_lines;

// Formats into a fixed buffer; a message longer than 255 characters is cut there, since vsnprintf
// always terminates within the given size.
void capture(const char* format, va_list args) {
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_lines.emplace_back(buffer);
}

// Clears the list before installing the callback, so a test sees only its own messages, and
// removes the callback afterwards so later tests in the same process do not write here.
class Bilateral : public testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        TESSELO::log_set_callback(capture);
    }
    void TearDown() override { TESSELO::log_set_callback(nullptr); }
};

// Keeps the low byte of each generator output. The mt19937 sequence is fixed by the C++ standard,
// so a seed names the same image everywhere.
std::vector<uint8_t> random_image(int width, int height, int channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * channels);
    for (auto& v : image) {
        v = static_cast<uint8_t>(rng());
    }
    return image;
}

// The result points into the vector without owning it, so the vector must outlive it and must not
// be resized meanwhile. Rows are packed: width * channels bytes each, with no padding.
TESSELO::ImageData describe(std::vector<uint8_t>& pixels, int width, int height, int channels) {
    return TESSELO::ImageData{pixels.data(), width, height, channels, width * channels, 0, 0};
}

// The recursive bilateral filter written from its definition with whole-image scratch arrays: causal and
// anti-causal recursions of sums and weights along every row, normalised and truncated, then the same down
// every column with values from the row result and colour distances from `guide_of_columns`.
int distance(const uint8_t* p, const uint8_t* q, int c) {
    // The result indexes a table of 256 entries, so every branch has to stay within 0 to 255.
    const int d0 = std::abs(p[0] - q[0]);
    if (c == 1) {
        return d0;
    }
    // Distance 0 for two channels means every step uses table entry 0, so colour never affects the
    // weights.
    if (c == 2) {
        return 0;
    }
    // The first and third channels count a quarter each and the second a half, with shifts that
    // drop fractions; a fourth channel is ignored. Differences of 10, 20 and 31 give (41 >> 2) +
    // (20 >> 1) = 20, and the largest possible result is 127 + 127 = 254.
    return ((d0 + std::abs(p[2] - q[2])) >> 2) + (std::abs(p[1] - q[1]) >> 1);
}

void reference_pass(const std::vector<uint8_t>& values, const std::vector<uint8_t>& guide,
                    std::vector<uint8_t>& out, int w, int h, int c, bool columns,
                    const std::vector<float>& table, float feed) {
    // The sums need one float per channel and pixel, the weights one per pixel, because all
    // channels of a pixel share the same colour distance.
    std::vector<float> fs(values.size()), bs(values.size()), ff(w * h), bf(w * h);
    const int lines = columns ? w : h;
    const int length = columns ? h : w;
    // Maps step i along a line to a pixel index, so the same recursion serves both directions:
    // neighbours are 1 apart in a row and w apart in a column.
    const auto pixel = [&](int line, int i) { return columns ? i * w + line : line * w + i; };
    for (int line = 0; line < lines; ++line) {
        const int first = pixel(line, 0), last = pixel(line, length - 1);
        // Each recursion starts at its end of the line with weight 1 and the unscaled pixel value.
        // Sum and weight then follow the same rule, so a line of constant colour comes back as
        // that colour.
        ff[first] = 1.0f;
        bf[last] = 1.0f;
        for (int k = 0; k < c; ++k) {
            fs[first * c + k] = values[first * c + k];
            bs[last * c + k] = values[last * c + k];
        }
        for (int i = 1; i < length; ++i) {
            const int j = pixel(line, i), p = pixel(line, i - 1);
            const float u = table[distance(&guide[j * c], &guide[p * c], c)];
            // The fused multiply-add rounds once. The test compares exact bytes, so splitting it
            // into a product and a sum could move a result across a truncation boundary.
            ff[j] = std::fma(ff[p], u, feed);
            for (int k = 0; k < c; ++k) {
                fs[j * c + k] = std::fma(fs[p * c + k], u, static_cast<float>(values[j * c + k]) * feed);
            }
        }
        // Mirrors the forward loop from the far end. On a line of one pixel neither loop runs and
        // only the starting values remain.
        for (int i = length - 2; i >= 0; --i) {
            const int j = pixel(line, i), n = pixel(line, i + 1);
            const float v = table[distance(&guide[j * c], &guide[n * c], c)];
            bf[j] = std::fma(bf[n], v, feed);
            for (int k = 0; k < c; ++k) {
                bs[j * c + k] = std::fma(bs[n * c + k], v, static_cast<float>(values[j * c + k]) * feed);
            }
        }
    }
    for (int j = 0; j < w * h; ++j) {
        // The pixel itself contributes to both recursions, and the sum of both weights accounts
        // for that.
        const float norm = 1.0f / (ff[j] + bf[j]);
        for (int k = 0; k < c; ++k) {
            // The cast truncates, so 99.9 becomes 99. Clamping first keeps a slight overshoot
            // above 255 from an out-of-range conversion.
            out[j * c + k] =
                static_cast<uint8_t>(std::clamp((fs[j * c + k] + bs[j * c + k]) * norm, 0.0f, 255.0f));
        }
    }
}

std::vector<uint8_t> reference(const std::vector<uint8_t>& src, int w, int h, int c, float sigma_spatial,
                               float sigma_range, bool shared_buffer) {
    // The share carried from one pixel to the next at equal colour. A spatial sigma of 0.02 gives
    // exp(-1.414 / 5.1), about 0.758, so 0.242 of each new pixel is fed in; a larger sigma moves
    // the share towards 1 and widens the reach.
    const float alpha =
        static_cast<float>(std::exp(-std::sqrt(2.0) / static_cast<double>(255.0f * sigma_spatial)));
    std::vector<float> table(256);
    for (int d = 0; d < 256; ++d) {
        // The carried share shrinks with colour distance: at range sigma 0.1, distance 51
        // multiplies it by exp(-2), about 0.135. Entry 0 is alpha itself.
        table[d] = std::exp(-static_cast<float>(d) * ((1.0f / 255.0f) / sigma_range)) * alpha;
    }
    std::vector<uint8_t> rows(src.size()), out(src.size());
    reference_pass(src, src, rows, w, h, c, false, table, 1.0f - alpha);
    // With one buffer for input and output the original pixels are gone once the rows are written,
    // so the row result has to guide the columns as well.
    reference_pass(rows, shared_buffer ? rows : src, out, w, h, c, true, table, 1.0f - alpha);
    return out;
}

struct Shape {
    int width;
    int height;
};

// Includes lines of a single pixel in one or both directions, where the recursions have no
// neighbour to visit.
const Shape kShapes[] = {{1, 1}, {1, 6}, {7, 1}, {2, 2}, {17, 9}, {64, 40}, {130, 5}};

TEST_F(Bilateral, MatchesTheRecursionsForEveryChannelCount) {
    const std::pair<float, float> sigmas[] = {{0.02f, 0.05f}, {0.1f, 0.3f}, {1.0f, 2.0f}};
    unsigned seed = 1;
    for (const Shape shape : kShapes) {
        for (int channels = 1; channels <= 4; ++channels) {
            for (const auto& [spatial, range] : sigmas) {
                SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height << "x" << channels
                                                << " sigmas " << spatial << "," << range);
                // The seed advances per combination, so each one filters different pixels.
                auto src = random_image(shape.width, shape.height, channels, seed++);
                std::vector<uint8_t> dst(src.size(), 0);
                auto in = describe(src, shape.width, shape.height, channels);
                auto out = describe(dst, shape.width, shape.height, channels);
                TESSELO::bilateral_filter(in, out, spatial, range);
                ASSERT_EQ(dst, reference(src, shape.width, shape.height, channels, spatial, range, false));
            }
        }
    }
    EXPECT_TRUE(g_lines.empty());
}

// With no neighbours the sum is v + v and the weight 1 + 1, so each pass returns v exactly. The
// output starts at 99, a value absent from the input, to expose channels that were never written.
TEST_F(Bilateral, SinglePixelIsReturnedUnchanged) {
    for (int channels = 1; channels <= 4; ++channels) {
        std::vector<uint8_t> src = {7, 130, 255, 0};
        src.resize(channels);
        std::vector<uint8_t> dst(channels, 99);
        auto in = describe(src, 1, 1, channels);
        auto out = describe(dst, 1, 1, channels);
        TESSELO::bilateral_filter(in, out, 0.1f, 0.1f);
        EXPECT_EQ(dst, src) << channels << " channels";
    }
}

TEST_F(Bilateral, SharedBufferTakesColumnDistancesFromTheRowResult) {
    for (int channels : {1, 3}) {
        const auto src = random_image(23, 19, channels, 40 + channels);
        auto buffer = src;
        auto image = describe(buffer, 23, 19, channels);
        // The same descriptor serves as input and output; the untouched source is kept apart for
        // the model.
        TESSELO::bilateral_filter(image, image, 0.05f, 0.1f);
        EXPECT_EQ(buffer, reference(src, 23, 19, channels, 0.05f, 0.1f, true)) << channels << " channels";
    }
}

TEST_F(Bilateral, RefusedInputsLogOnceAndLeaveTheOutputAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Refusal {
        const char* what;
        int in_width, in_height, in_channels;
        int out_width, out_height, out_channels;
        float spatial, range;
    };
    // Each row breaks one requirement: matching sizes, one to four channels, or positive sigmas.
    // NaN has its own row because it fails every ordered comparison, so a test for sigma <= 0
    // alone would let it through.
    const Refusal refusals[] = {
        {"width", 8, 6, 3, 7, 6, 3, 0.1f, 0.1f},       {"height", 8, 6, 1, 8, 5, 1, 0.1f, 0.1f},
        {"channels", 8, 6, 3, 8, 6, 4, 0.1f, 0.1f},    {"five channels", 8, 6, 5, 8, 6, 5, 0.1f, 0.1f},
        {"no channels", 8, 6, 0, 8, 6, 0, 0.1f, 0.1f}, {"zero spatial", 8, 6, 3, 8, 6, 3, 0.0f, 0.1f},
        {"zero range", 8, 6, 3, 8, 6, 3, 0.1f, 0.0f},  {"negative", 8, 6, 1, 8, 6, 1, -0.1f, 0.1f},
        {"nan", 8, 6, 1, 8, 6, 1, 0.1f, nan},
    };
    for (const Refusal& r : refusals) {
        // The fixture clears the list only once per test, so each row has to start from an empty
        // one for the exact comparison below.
        g_lines.clear();
        // At least one channel is allocated, so the case with no channels still has real buffers
        // behind its descriptors.
        auto src = random_image(r.in_width, r.in_height, std::max(r.in_channels, 1), 3);
        const size_t out_size = static_cast<size_t>(r.out_width) * r.out_height * std::max(r.out_channels, 1);
        std::vector<uint8_t> dst(out_size, 0x3C);
        auto in = describe(src, r.in_width, r.in_height, r.in_channels);
        auto out = describe(dst, r.out_width, r.out_height, r.out_channels);
        TESSELO::bilateral_filter(in, out, r.spatial, r.range);
        EXPECT_EQ(g_lines, std::vector<std::string>{"input and output data mismatch!"}) << r.what;
        EXPECT_EQ(dst, std::vector<uint8_t>(out_size, 0x3C)) << r.what;
    }
}

// Range sigmas of 0.01 and 5 must agree exactly because the colour distance is 0 for two channels.
// The third run changes the spatial sigma and must differ, which shows that the filter did smooth.
TEST_F(Bilateral, TwoChannelsSmoothByDistanceAlone) {
    auto src = random_image(30, 20, 2, 8);
    std::vector<uint8_t> a(src.size()), b(src.size()), c(src.size());
    auto in = describe(src, 30, 20, 2);
    auto out_a = describe(a, 30, 20, 2), out_b = describe(b, 30, 20, 2), out_c = describe(c, 30, 20, 2);
    TESSELO::bilateral_filter(in, out_a, 0.05f, 0.01f);
    TESSELO::bilateral_filter(in, out_b, 0.05f, 5.0f);
    TESSELO::bilateral_filter(in, out_c, 0.2f, 0.01f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(Bilateral, StepEdgeLeaksLittleWithASmallRangeSigma) {
    // Two grainy flat regions, 20 and 220, meeting between columns 19 and 20.
    const int w = 40, h = 12;
    std::mt19937 rng(4);
    std::vector<uint8_t> src(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The grain is -5 to 5, so the regions span 15 to 25 and 215 to 225 and never wrap
            // around a byte.
            src[y * w + x] = static_cast<uint8_t>((x < 20 ? 20 : 220) + static_cast<int>(rng() % 11) - 5);
        }
    }
    // Returns the smallest and largest value over all rows in columns x0 up to, but not including,
    // x1.
    const auto spread = [&](const std::vector<uint8_t>& image, int x0, int x1) {
        int lo = 255, hi = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = x0; x < x1; ++x) {
                lo = std::min<int>(lo, image[y * w + x]);
                hi = std::max<int>(hi, image[y * w + x]);
            }
        }
        return std::pair{lo, hi};
    };
    auto in = describe(src, w, h, 1);
    std::vector<uint8_t> sharp(src.size()), soft(src.size());
    auto out_sharp = describe(sharp, w, h, 1), out_soft = describe(soft, w, h, 1);
    // At range sigma 0.05 a step of 200 scales the carried share by exp(-200 / 12.75), below one
    // millionth, while grain of 10 still passes about 0.46 of it. At 50 the same step keeps about
    // 0.98, so the edge hardly matters.
    TESSELO::bilateral_filter(in, out_sharp, 0.05f, 0.05f);
    TESSELO::bilateral_filter(in, out_soft, 0.05f, 50.0f);
    // Small range sigma: the grain is smoothed, the edge columns stay on their own side.
    const auto [left_lo, left_hi] = spread(sharp, 0, 20);
    const auto [right_lo, right_hi] = spread(sharp, 20, 40);
    // The raw grain can spread over 10 levels, so the limit of 8 asks for some smoothing within
    // each side.
    EXPECT_LE(left_hi - left_lo, 8);
    EXPECT_LE(right_hi - right_lo, 8);
    EXPECT_LT(left_hi, 30);
    EXPECT_GT(right_lo, 210);
    // Large range sigma: the same spatial reach carries each side well across the edge.
    EXPECT_GT(soft[5 * w + 19], 60);
    EXPECT_LT(soft[5 * w + 20], 180);
}

} // namespace
