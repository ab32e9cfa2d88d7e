/*
 * Runs the blur, colour matrix, exposure, lookup table and per-pixel kernel filters on small
 * generated images and compares the resulting bytes with hand-worked values or slow reference
 * computations. The blur is held to two models: below σ 2 a sampled Gaussian, checked through
 * GaussianBlur::apply, and from σ 2 on three rounded box passes along each axis, checked by
 * calling blur::gaussian on plain byte buffers. Small builder functions supply flat images,
 * gradients and lookup tables whose correct output is known in advance. The tests share only these
 * stateless helpers, so they can run in any order.
 */
#include <gfx/ColorLookup.h>
#include <gfx/ColorMatrix.h>
#include <gfx/ExposureAdjust.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include "GaussianBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The pixel must hold exactly as many bytes as the format uses per pixel, in that format's channel
// order, since it is appended w * h times without a check.
std::shared_ptr<Image> constant(Image::Format format, int w, int h, Bytes pixel) {
    Bytes px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), pixel.begin(), pixel.end());
    return Image::fromBuffer(format, w, h, std::move(px));
}

Bytes bytes(const Image& image) {
    return {image.pixels().begin(), image.pixels().end()};
}

// A gradient image with every channel varying, straight RGBA.
std::shared_ptr<Image> gradient(int w, int h) {
    // Both sides must be at least 2, because the divisors w - 1 and h - 1 are integers and would
    // be zero for a single row or column. With w = 32, x = 31 gives 31 * 255 / 31 = 255, so the
    // ramp reaches both ends of the range.
    Bytes px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.insert(px.end(), {std::uint8_t(x * 255 / (w - 1)), std::uint8_t(y * 255 / (h - 1)),
                                 std::uint8_t((x + y) * 255 / (w + h - 2)), 255});
    return Image::fromBuffer(Image::Format::RGBA8, w, h, std::move(px));
}

} // namespace

TEST(GaussianBlur, ConstantImagesStayConstant) {
    struct Case {
        Image::Format format;
        Bytes pixel;
    } cases[] = {
        {Image::Format::BGRA8Premultiplied, {10, 70, 130, 200}},
        {Image::Format::BGRA8Premultiplied, {255, 255, 255, 255}},
        {Image::Format::Gray8, {77}},
        {Image::Format::A8, {254}},
    };
    for (const auto& c : cases) {
        // The radii cover both blur models, and 20 reaches well past the borders of a 37 by 23
        // image. A flat image survives only if the weights add up to one and the borders are
        // repeated instead of fading to zero.
        for (double radius : {0.5, 1.5, 2.0, 3.7, 20.0}) {
            auto image = constant(c.format, 37, 23, c.pixel);
            auto blurred = GaussianBlur::apply(*image, radius);
            ASSERT_TRUE(blurred);
            EXPECT_EQ(blurred->format(), c.format);
            EXPECT_EQ(bytes(*blurred), bytes(*image)) << radius;
        }
    }
    // Straight input is blurred premultiplied.
    auto straight = constant(Image::Format::RGBA8, 8, 8, {200, 100, 50, 128});
    auto blurred = GaussianBlur::apply(*straight, 2);
    EXPECT_EQ(blurred->format(), Image::Format::BGRA8Premultiplied);
    // Comparing with the image's own conversion keeps the check independent of how premultiplying
    // rounds.
    EXPECT_EQ(bytes(*blurred), bytes(*straight->converted(Image::Format::BGRA8Premultiplied)));
}

TEST(GaussianBlur, SpreadsAnImpulseWithTheRequestedDeviation) {
    for (double sigma : {1.0, 1.5, 4.0, 10.0}) {
        const int size = 121;
        Bytes px(size * size, 0);
        // This single lit pixel serves only the size check at the end of the loop; the
        // measurements use the 5 by 5 square built below.
        px[(size / 2) * size + size / 2] = 255;
        // Scale the impulse up so that rounding does not swallow the tails.
        auto image = Image::fromBuffer(Image::Format::A8, size, size, std::move(px));
        Bytes big(size * size, 0);
        // Lights columns and rows 58 to 62, 25 pixels in all, which is where the expected total of
        // 25 * 255 = 6375 comes from. The centre is 60 pixels from each border, so even at σ 10
        // the spread stays inside and no ink is lost.
        for (int y = size / 2 - 2; y <= size / 2 + 2; ++y)
            for (int x = size / 2 - 2; x <= size / 2 + 2; ++x)
                big[y * size + x] = 255;
        auto square = GaussianBlur::apply(*Image::fromBuffer(Image::Format::A8, size, size, big), sigma);
        double total = 0, variance = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double v = square->row(y)[x];
                total += v;
                // Sums the squared horizontal distance from the centre, weighted by brightness. It
                // becomes a variance only after the division by the total below, so that division
                // must follow the loops.
                variance += v * (x - size / 2) * (x - size / 2);
            }
        variance /= total;
        // A 5-pixel box has variance (5² − 1) / 12 = 2; the blur adds σ².
        EXPECT_NEAR(total, 25 * 255, 25 * 255 * 0.03) << sigma;
        // The tolerance grows with the expected value: for σ 4 that is 18, give or take 2.16. It
        // leaves room for byte rounding and for box widths that only approximate σ².
        EXPECT_NEAR(variance, 2 + sigma * sigma, (2 + sigma * sigma) * 0.12) << sigma;
        // Symmetric about the centre.
        EXPECT_NEAR(square->row(size / 2)[size / 2 - 7], square->row(size / 2)[size / 2 + 7], 1) << sigma;
        // The same comparison along the column, rows 53 and 67, which exercises the vertical
        // passes.
        EXPECT_NEAR(square->row(size / 2 - 7)[size / 2], square->row(size / 2 + 7)[size / 2], 1) << sigma;
        EXPECT_EQ(GaussianBlur::apply(*image, sigma)->pixelWidth(), size);
    }
}

TEST(ColorMatrix, AppliesRowsAndBias) {
    auto image = Image::fromPixels(Image::Format::RGBA8, 2, 1, Bytes{255, 0, 51, 255, 0, 102, 255, 128});
    // A default-constructed matrix is the identity and has to return the bytes unchanged.
    EXPECT_EQ(bytes(*ColorMatrix{}.apply(*image)), bytes(*image));

    ColorMatrix swap;
    // Each row lists how much of the input red, green, blue and alpha goes into one output
    // channel, so this output red is the input blue. The pixel 255, 0, 51 becomes 51, 0, 255. The
    // second pixel has alpha 128 and its colours still swap exactly, as the rows work on straight
    // values.
    swap.red = {0, 0, 1, 0};
    swap.blue = {1, 0, 0, 0};
    EXPECT_EQ(bytes(*swap.apply(*image)), (Bytes{51, 0, 255, 255, 255, 102, 0, 128}));

    ColorMatrix shifted;
    // The bias is in units of full scale, not in bytes: the second pixel's green is 102 / 255 +
    // 0.2 = 0.6, which is stored as 153.
    shifted.bias = {0.5f, 0.2f, 0, -0.5f};
    // 1 + 0.5 clamps to 1; 0 + 0.2 → 51; alpha 1 − 0.5 → 127.5 → 128; 128/255 − 0.5 = 0.5/255 → 1.
    EXPECT_EQ(bytes(*shifted.apply(*image)), (Bytes{255, 51, 51, 128, 128, 153, 255, 1}));
}

TEST(ExposureAdjust, ScalesLinearLight) {
    auto image = Image::fromPixels(Image::Format::RGBA8, 3, 1,
                                   Bytes{0, 128, 255, 77, 60, 200, 30, 255, 255, 255, 255, 255});
    EXPECT_EQ(bytes(*ExposureAdjust::apply(*image, 0)), bytes(*image));
    for (double ev : {1.0, -0.8}) {
        auto adjusted = ExposureAdjust::apply(*image, ev);
        for (std::size_t i = 0; i < 12; ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(adjusted->pixels()[i], image->pixels()[i]); // alpha kept
                continue;
            }
            const double c = image->pixels()[i] / 255.0;
            // Decodes the sRGB byte to linear light, where a step of exposure is a plain factor of
            // two. For the byte 60 at ev 1, linear 0.045 doubles to 0.090 and encodes back to
            // about 84.8, so 85 is the value accepted.
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            // Brightening can push a channel past full scale: 200 at ev 1 gives about 1.16 and is
            // expected to end at 255.
            const double l = std::min(1.0, linear * std::pow(2.0, ev));
            const double encoded = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            // Rounding to the nearest byte is off by at most 0.5; the extra 0.01 absorbs
            // floating-point differences.
            EXPECT_NEAR(adjusted->pixels()[i], encoded * 255, 0.51) << ev << " " << i;
        }
    }
}

namespace {

// A lookup table of dimension d in the square layout, mapping each colour through `f`.
template <typename F> std::shared_ptr<Image> squareTable(int d, F f) {
    // The dimension must be a perfect square of at least 4, so that the d blue slices fill a
    // square grid of tiles. For d = 64 there are 8 tiles a side and the image is 512 pixels wide;
    // for d = 16 there are 4 and it is 64 wide.
    const int tiles = int(std::lround(std::sqrt(d)));
    const int side = tiles * d;
    Bytes px(std::size_t(side) * side * 4);
    for (int b = 0; b < d; ++b)
        for (int g = 0; g < d; ++g)
            for (int r = 0; r < d; ++r) {
                // Blue selects the tile, red the column and green the row inside it. With d = 64,
                // blue 10 lies in tile column 2 and tile row 1, so its entries start at x = 128, y
                // = 64.
                const int x = (b % tiles) * d + r;
                const int y = (b / tiles) * d + g;
                // Spreads the indices over 0 to 255 so that the first and last entries are exact.
                // Those between are truncated: with d = 64, index 1 gives 4 rather than 4.05, one
                // reason the comparisons allow a difference of 2.
                auto c = f(r * 255 / (d - 1), g * 255 / (d - 1), b * 255 / (d - 1));
                std::uint8_t* p = px.data() + (std::size_t(y) * side + x) * 4;
                p[0] = std::uint8_t(c[0]);
                p[1] = std::uint8_t(c[1]);
                p[2] = std::uint8_t(c[2]);
                p[3] = 255;
            }
    return Image::fromBuffer(Image::Format::RGBA8, side, side, std::move(px));
}

} // namespace

TEST(ColorLookup, MapsColoursThroughTheTable) {
    auto input = gradient(32, 16);
    auto identity = squareTable(64, [](int r, int g, int b) { return std::array{r, g, b}; });
    ASSERT_EQ(identity->pixelWidth(), 512);
    auto same = ColorLookup::apply(*input, *identity);
    ASSERT_TRUE(same);
    auto invert = squareTable(16, [](int r, int g, int b) { return std::array{255 - r, 255 - g, 255 - b}; });
    auto inverted = ColorLookup::apply(*input, *invert);
    // At intensity 0.5 each channel is the average of itself and its inverse, in / 2 + (255 - in)
    // / 2 = 127.5, whatever the input was.
    auto half = ColorLookup::apply(*input, *invert, 0.5);
    ASSERT_TRUE(inverted && half);
    for (std::size_t i = 0; i < input->pixels().size(); ++i) {
        const int in = input->pixels()[i];
        if (i % 4 == 3) {
            EXPECT_EQ(inverted->pixels()[i], in);
            continue;
        }
        EXPECT_NEAR(same->pixels()[i], in, 2) << i;
        EXPECT_NEAR(inverted->pixels()[i], 255 - in, 2) << i;
        EXPECT_NEAR(half->pixels()[i], 127.5, 1.5) << i;
    }
    // Strip layout: d tiles of d × d side by side.
    const int d = 8;
    Bytes strip(std::size_t(d * d) * d * 4);
    for (int b = 0; b < d; ++b)
        for (int g = 0; g < d; ++g)
            for (int r = 0; r < d; ++r) {
                // One image row holds the same green row of all the tiles, so the stride is d * d
                // pixels. Red 3, green 2, blue 5 is pixel 2 * 64 + 5 * 8 + 3 = 171.
                std::uint8_t* p = strip.data() + (std::size_t(g) * d * d + b * d + r) * 4;
                p[0] = std::uint8_t(255 - r * 255 / (d - 1));
                p[1] = std::uint8_t(255 - g * 255 / (d - 1));
                p[2] = std::uint8_t(255 - b * 255 / (d - 1));
                p[3] = 255;
            }
    auto stripTable = Image::fromBuffer(Image::Format::RGBA8, d * d, d, std::move(strip));
    auto fromStrip = ColorLookup::apply(*input, *stripTable);
    ASSERT_TRUE(fromStrip);
    EXPECT_NEAR(fromStrip->pixels()[0], 255 - input->pixels()[0], 2);
    // Tables of no known shape are refused.
    EXPECT_FALSE(ColorLookup::apply(*input, *constant(Image::Format::RGBA8, 10, 7, {0, 0, 0, 255})));
}

TEST(PixelKernel, RunsTheFunctionOnEveryPixel) {
    // A scale and orientation other than the plain ones show whether the filter carries them over
    // to its result.
    auto input = gradient(50, 40)->withScale(2, Image::Orientation::UpMirrored);
    auto output = PixelKernel::apply(*input, [](PixelKernel::Pixel p, int x, int y) {
        return PixelKernel::Pixel{1 - p.r, float(x % 2), float(y % 3 == 0), p.a * 0.5f};
    });
    ASSERT_TRUE(output);
    EXPECT_EQ(output->scale(), 2);
    EXPECT_EQ(output->orientation(), Image::Orientation::UpMirrored);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            // Rows are compared in stored order, so the x and y handed to the function are
            // expected to be buffer coordinates, unaffected by the mirrored orientation.
            const std::uint8_t* o = output->row(y) + x * 4;
            const std::uint8_t* i = input->row(y) + x * 4;
            ASSERT_EQ(o[0], 255 - i[0]);
            ASSERT_EQ(o[1], x % 2 ? 255 : 0);
            ASSERT_EQ(o[2], y % 3 == 0 ? 255 : 0);
            // Alpha 1 * 0.5 is 127.5 and rounds up to 128. The colours above are not scaled by it,
            // so the function's result is taken as straight alpha.
            ASSERT_EQ(o[3], 128);
        }
}

namespace {

// The sampled Gaussian of standard deviation `sigma` (radius ⌈3σ⌉, edges repeated), in doubles.
Bytes referenceBlur(const Bytes& in, int w, int h, int channels, double sigma) {
    // σ 0.4 gives radius 2 and σ 1.99 gives radius 6; the kernel has 2 * radius + 1 weights.
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> kernel;
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel.emplace_back(std::exp(-(k * k) / (2 * sigma * sigma)));
    // Dividing by the sum makes up for the cut-off tails; without it a flat image would change
    // brightness.
    for (double& weight : kernel)
        weight /= total;
    Bytes out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                double sum = 0;
                for (int ky = -radius; ky <= radius; ++ky)
                    for (int kx = -radius; kx <= radius; ++kx) {
                        // Clamping the coordinates repeats the border pixel as often as needed, so
                        // images narrower than the kernel work as well.
                        const int sx = std::clamp(x + kx, 0, w - 1), sy = std::clamp(y + ky, 0, h - 1);
                        sum += kernel[std::size_t(ky + radius)] * kernel[std::size_t(kx + radius)] *
                               in[(std::size_t(sy) * w + sx) * channels + c];
                    }
                // The full two-dimensional sum is rounded once, here, with no rounding between a
                // horizontal and a vertical step. As the weights sum to one, the result fits a
                // byte.
                out[(std::size_t(y) * w + x) * channels + c] = std::uint8_t(std::lround(sum));
            }
    return out;
}

} // namespace

namespace {

// From σ 2 on: three centred boxes of odd widths wl and wl + 2 along rows, then the same along columns,
// each mean rounded to the nearest level, edges repeated; wl and the number of narrow boxes make the
// summed variance closest to σ² (Kovesi, "Fast almost-Gaussian filtering").
Bytes referenceBoxBlur(Bytes px, int w, int h, int channels, double sigma) {
    // The width is made odd so that each box has a centre pixel. For σ 3, √37 gives 6, lowered to
    // 5, and the count below is -36 / -24 = 1.5, rounded to 2. The widths are then 5, 5 and 7,
    // with a summed variance of (24 + 24 + 48) / 12 = 8 against the wanted 9.
    int wl = int(std::floor(std::sqrt(12 * sigma * sigma / 3 + 1)));
    if (wl % 2 == 0)
        --wl;
    const int narrow =
        int(std::lround((12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4)));
    for (bool rows : {true, false})
        for (int pass = 0; pass < 3; ++pass) {
            // The narrow boxes run first. The order matters for exact bytes, because every pass
            // rounds its result before the next one reads it.
            const int half = (pass < narrow ? wl : wl + 2) / 2;
            // Each pass needs its own output, since writing in place would feed already averaged
            // pixels into later sums.
            Bytes next(px.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < channels; ++c) {
                        int sum = 0;
                        for (int k = -half; k <= half; ++k) {
                            const int sx = rows ? std::clamp(x + k, 0, w - 1) : x;
                            const int sy = rows ? y : std::clamp(y + k, 0, h - 1);
                            sum += px[(std::size_t(sy) * w + sx) * channels + c];
                        }
                        // The divisor is odd, so the mean is never exactly halfway between two
                        // levels and the rule for ties cannot affect the expected bytes.
                        next[(std::size_t(y) * w + x) * channels + c] =
                            std::uint8_t(std::lround(double(sum) / (2 * half + 1)));
                    }
            px = std::move(next);
        }
    return px;
}

} // namespace

// Whatever the channel count, narrow or wide, in place or not: exactly the three box passes.
TEST(GaussianBlur, LargeDeviationsAreExactlyThreeBoxBlursEachWay) {
    struct Case {
        int w, h, channels;
        double sigma;
    };
    // Includes images smaller than the boxes: at σ 4 the widths are 7, 7 and 9, while one image is
    // only 2 by 3 pixels. Rows of 300 and 301 pixels cover the wide end.
    const Case cases[] = {{37, 29, 1, 3}, {301, 7, 1, 2}, {5, 40, 1, 6.5},  {1, 9, 1, 2.5},
                          {23, 31, 4, 3}, {2, 3, 4, 4},   {19, 17, 3, 2.2}, {300, 12, 4, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << " x " << c.h << " x " << c.channels << ", sigma " << c.sigma);
        Bytes in(std::size_t(c.w) * c.h * c.channels);
        // Scatters full-white bytes over a floor of 0 to 96, giving sharp jumps that would expose
        // a wrong window edge or rounding. The pattern is the same on every run.
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = std::uint8_t((i * 2654435761u >> 7) % 256 > 200 ? 255 : (i * 37) % 97);
        const Bytes expected = referenceBoxBlur(in, c.w, c.h, c.channels, c.sigma);
        // The filler 7 makes output bytes that were never written stand out.
        Bytes out(in.size(), 7);
        blur::gaussian(in, out, c.w, c.h, c.channels, c.sigma);
        EXPECT_EQ(out, expected) << "into another buffer";
        // Has to come last, as it overwrites the input. It also relies on the first call having
        // left that input untouched.
        blur::gaussian(in, c.w, c.h, c.channels, c.sigma);
        EXPECT_EQ(in, expected) << "in place";
    }
}

// Mostly empty pictures (a shadow's silhouette) are blurred only near their ink: the bytes are still
// exactly the three box passes, with ink at the borders, ink groups just near and just far enough
// apart to be blurred together or apart, and columns wider than one strip.
TEST(GaussianBlur, SparseInkGivesTheSameBytesAsTheWholePasses) {
    struct Case {
        const char* what;
        int w, h, channels;
        double sigma;
        std::function<bool(int x, int y)> inked;
    };
    const Case cases[] = {
        {"thin outline inside a margin", 150, 140, 1, 3,
         [](int x, int y) {
             // The outline is 6 pixels thick and starts 11 pixels from the border. At σ 3 the
             // passes reach 2 + 2 + 3 = 7 pixels, so a ring of pixels along the border must stay
             // zero.
             const bool inside = x >= 11 && x < 139 && y >= 11 && y < 129;
             return inside && (x < 17 || x >= 133 || y < 17 || y >= 123);
         }},
        {"ink touching every border", 90, 70, 1, 2.5,
         [](int x, int y) { return x == 0 || y == 0 || x == 89 || y == 69; }},
        {"dots at growing distances", 200, 9, 1, 2,
         [](int x, int) {
             // Inks whole columns at 3, 5, 8, 12, 17 and so on, each gap one wider than the last.
             // At σ 2 the passes reach 1 + 1 + 2 = 4 pixels, so the spreads of neighbours overlap
             // up to a distance of 8 and separate from 9 on.
             for (int at = 3, gap = 1; at < 200; gap += 1, at += gap)
                 if (x == at)
                     return true;
             return false;
         }},
        {"corner pixels of four channels", 130, 75, 4, 4,
         [](int x, int y) { return (x == 0 || x == 129) && (y == 0 || y == 74); }},
        {"nothing at all", 40, 30, 1, 3, [](int, int) { return false; }},
        {"a lone faint pixel", 80, 80, 1, 6, [](int x, int y) { return x == 40 && y == 40; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes in(std::size_t(c.w) * c.h * c.channels, 0);
        // Inked bytes take values from 1 to 255 and never 0, so an inked pixel cannot pass for an
        // empty one. The lone pixel at 40, 40 gets 1 + 1520 % 255 = 246.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (c.inked(x, y))
                    for (int k = 0; k < c.channels; ++k)
                        in[(std::size_t(y) * c.w + x) * c.channels + k] =
                            std::uint8_t(1 + (x * 31 + y * 7 + k) % 255);
        const Bytes expected = referenceBoxBlur(in, c.w, c.h, c.channels, c.sigma);
        // Places far from any ink must be written as zeros too; a skipped area would keep the 7.
        Bytes out(in.size(), 7);
        blur::gaussian(in, out, c.w, c.h, c.channels, c.sigma);
        EXPECT_EQ(out, expected) << "into another buffer";
        blur::gaussian(in, c.w, c.h, c.channels, c.sigma);
        EXPECT_EQ(in, expected) << "in place";
    }
}

// Below σ 2 the kernel is sampled: the result is the exact weighted sum, rounded, give or take
// one level where the sum is within a hair of a half. Narrow images repeat their border pixels.
TEST(GaussianBlur, SmallDeviationsMatchTheSampledKernel) {
    struct Case {
        Image::Format format;
        int w, h;
    } cases[] = {
        {Image::Format::A8, 41, 37},
        {Image::Format::Gray8, 1, 9},
        {Image::Format::A8, 2, 1},
        {Image::Format::A8, 5, 3},
        {Image::Format::BGRA8Premultiplied, 23, 19},
    };
    for (const auto& c : cases) {
        const int channels = Image::bytesPerPixel(c.format);
        Bytes px(std::size_t(c.w) * c.h * channels);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = std::uint8_t((i * 2654435761u) >> 24);
        if (channels == 4)
            for (std::size_t i = 0; i < px.size(); i += 4)
                px[i + 3] = 255; // opaque, so every colour byte is valid premultiplied
        // The pixels are passed without a move because the reference blur below still reads them.
        auto image = Image::fromBuffer(c.format, c.w, c.h, px);
        // 1.99 sits just under the switch to box passes, where the sampled kernel is at its
        // widest.
        for (double sigma : {0.4, 1.0, 1.5, 1.99}) {
            auto blurred = GaussianBlur::apply(*image, sigma);
            ASSERT_TRUE(blurred);
            const Bytes expected = referenceBlur(px, c.w, c.h, channels, sigma);
            const Bytes got = bytes(*blurred);
            ASSERT_EQ(got.size(), expected.size());
            std::size_t off = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_NEAR(got[i], expected[i], 1) << c.w << "×" << c.h << " σ " << sigma << " byte " << i;
                off += got[i] != expected[i];
            }
            // Allows one byte in fifty, plus one so that tiny images have some allowance: 41 × 37
            // gives 1517 / 50 + 1 = 31 bytes, 1 × 9 just one.
            EXPECT_LE(off, got.size() / 50 + 1) << c.w << "×" << c.h << " σ " << sigma;
        }
    }
}

// Filters write their results into fresh buffers that are not cleared first: every byte must be
// written. Freed buffers of the same size full of another value come first, so a byte left
// unwritten shows up as that value (or as anything but the expected one).
TEST(Filters, FreshResultsHoldNoStaleBytes) {
    const int w = 301, h = 97;
    auto stale = [&] {
        for (int i = 0; i < 4; ++i) {
            // Each buffer has the size of a four-channel result and is freed at the end of its
            // turn, so the allocator can hand that memory to the filter called next. The fill,
            // 165, is more than the tolerance away from every expected byte.
            Bytes garbage(std::size_t(w) * h * 4, std::uint8_t(0xA5));
            // Tells the compiler that the buffer's contents are used; otherwise it could drop the
            // fill as a write nobody reads.
            asm volatile("" : : "r"(garbage.data()) : "memory");
        }
    };
    auto input = constant(Image::Format::RGBA8, w, h, {40, 90, 160, 200});
    auto expectEvery = [](const Image& image, const Bytes& pixel, int tolerance, const char* what) {
        const auto px = image.pixels();
        // Counts mismatches and reports once, instead of failing separately for each of more than
        // a hundred thousand bytes.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < px.size(); ++i)
            wrong += std::abs(int(px[i]) - int(pixel[i % pixel.size()])) > tolerance;
        EXPECT_EQ(wrong, 0u) << what;
    };
    stale();
    // Premultiplied by 200 / 255, the colours 40, 90 and 160 become 31.4, 70.6 and 125.5 (just
    // under the half), stored in the order blue, green, red.
    expectEvery(*input->converted(Image::Format::BGRA8Premultiplied), {125, 71, 31, 200}, 0, "converted");
    stale();
    expectEvery(*PixelKernel::apply(*input, [](PixelKernel::Pixel p, int, int) { return p; }),
                {40, 90, 160, 200}, 0, "pixel kernel");
    stale();
    auto identity = squareTable(16, [](int r, int g, int b) { return std::array{r, g, b}; });
    expectEvery(*ColorLookup::apply(*input, *identity), {40, 90, 160, 200}, 1, "lookup");
    // One radius on each side of σ 2, so that both the sampled kernel and the box passes have to
    // fill their whole result.
    for (double radius : {0.8, 5.0}) {
        stale();
        expectEvery(*GaussianBlur::apply(*input, radius), {125, 71, 31, 200}, 0, "blur");
    }
}
