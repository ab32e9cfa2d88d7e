/*
 * Tests the geometry and pixel results of the image helpers: content-mode placement, trimming,
 * masking, JPEG size limits, resizing, flipping, padding, colour fills, decoding and view
 * snapshots. Small images are built from a function of x and y, passed through a helper and read
 * back as straight RGBA, so expected values can be worked out by hand. The last two tests instead
 * use seeded noise and compare with a slower, simpler reference: masking with a drawn composite,
 * trimming with a search of every pixel. Helpers called without an explicit scale depend on the
 * key window, which a single test installs.
 */
#include <foundation/ImageUtilities.h>

#include <core/RunLoop.h>
#include <gfx/BlendMode.h>
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/ImageRenderer.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace foundation {

using namespace ImageUtilities;
using gfx::Image;
using gfx::Rect;
using gfx::Size;
using ui::ContentMode;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// A straight-RGBA image filled by `pixel(x, y)`.
template <class Fn>
ImagePtr rgbaImage(int width, int height, Fn pixel, double scale = 1,
                   Image::Orientation orientation = Image::Orientation::Up) {
    // Rows follow one another from the top with four bytes a pixel and no padding. `pixel` is
    // called in that same order, which matters to callers that draw random numbers in it.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba p = pixel(x, y);
            bytes.insert(bytes.end(), p.begin(), p.end());
        }
    return Image::fromBuffer(Image::Format::RGBA8, width, height, std::move(bytes))
        ->withScale(scale, orientation);
}

ImagePtr solid(int width, int height, Rgba colour, double scale = 1) {
    return rgbaImage(
        width, height, [&](int, int) { return colour; }, scale);
}

// Straight RGBA of one stored pixel, whatever the format.
Rgba pixelAt(const Image& image, int x, int y) {
    // The whole image is converted for each pixel read, which is fine for the small images here
    // but slow in a loop over a large one. The four bytes are copied out before the converted
    // image goes away.
    auto rgba = image.converted(Image::Format::RGBA8);
    const std::uint8_t* p = rgba->row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Sizes such as 40 * 50 / 30 have no exact binary value, so the sides are compared with a small
// tolerance rather than for equality.
void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

// Alpha is 0 or 255 in each of these colours, and the clear one has no colour left in it.
// Premultiplying and dividing back therefore changes nothing, and tests can compare them exactly
// after a format change.
constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba transparent{0, 0, 0, 0};

} // namespace

TEST(ImageUtilities, RectForContentModeInEveryMode) {
    // Bounds (10, 20, 100, 50): centre (60, 45). Content 40 × 30.
    const Rect bounds{10, 20, 100, 50};
    const Size content{40, 30};
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // An edge mode lines the content up with that edge and centres it on the other axis; a corner
    // mode fixes both. For BottomRight, x is 10 + 100 - 40 = 70 and y is 20 + 50 - 30 = 40. The
    // sizes stay 40 by 30 there, as only the scaling modes change them. The value 13 matches none
    // of the named modes in the table and is expected to give the bounds.
    const Case cases[] = {
        {ContentMode::ScaleToFill, bounds},
        {ContentMode::Redraw, bounds},
        // Narrower than the bounds: fit scales by height (50/30), fill by width (100/40).
        {ContentMode::ScaleAspectFit, {60 - 40 * 50.0 / 60, 20, 40 * 50.0 / 30, 50}},
        {ContentMode::ScaleAspectFill, {10, 45 - 37.5, 100, 75}},
        {ContentMode::Center, {40, 30, 40, 30}},
        {ContentMode::Top, {40, 20, 40, 30}},
        {ContentMode::Bottom, {40, 40, 40, 30}},
        {ContentMode::Left, {10, 30, 40, 30}},
        {ContentMode::Right, {70, 30, 40, 30}},
        {ContentMode::TopLeft, {10, 20, 40, 30}},
        {ContentMode::TopRight, {70, 20, 40, 30}},
        {ContentMode::BottomLeft, {10, 40, 40, 30}},
        {ContentMode::BottomRight, {70, 40, 40, 30}},
        {static_cast<ContentMode>(13), bounds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        expectNear(rectForContentMode(c.mode, content, bounds), c.expected);
        // Bounds with negative extents and content with negative sizes are normalised first.
        expectNear(rectForContentMode(c.mode, {-40, -30}, {110, 70, -100, -50}), c.expected);
    }
}

TEST(ImageUtilities, RectForContentModeAspectCases) {
    // Content twice as wide as it is high: fitting scales by 100 / 200 to 100 by 50 and leaves 25
    // above and below. Filling scales by 100 / 100, so 50 hangs over on the left and the right.
    const Rect square{0, 0, 100, 100};
    expectNear(rectForContentMode(ContentMode::ScaleAspectFit, {200, 100}, square), {0, 25, 100, 50});
    expectNear(rectForContentMode(ContentMode::ScaleAspectFill, {200, 100}, square), {-50, 0, 200, 100});
    // Equal aspect: both fill the bounds exactly.
    expectNear(rectForContentMode(ContentMode::ScaleAspectFit, {20, 20}, square), square);
    expectNear(rectForContentMode(ContentMode::ScaleAspectFill, {20, 20}, square), square);
    // Nothing to scale (content or bounds below 0.01): a zero-size rectangle at the centre.
    for (ContentMode mode : {ContentMode::ScaleAspectFit, ContentMode::ScaleAspectFill}) {
        for (Size size : {Size{0, 100}, Size{100, 0}, Size{0, 0}, Size{0.005, 10}})
            expectNear(rectForContentMode(mode, size, square), {50, 50, 0, 0});
        // Bounds without width but 40 high still have a centre, at (0, 20), and the result must be
        // finite although there is no usable ratio.
        expectNear(rectForContentMode(mode, {10, 10}, {0, 0, 0, 40}), {0, 20, 0, 0});
    }
}

// The visible columns 10 to 29 and rows 20 to 59 include both ends, so the box is 20 by 40.
// Checking the four corners catches a crop of the right size that is shifted by a pixel.
TEST(ImageUtilities, TrimmedToAlphaCropsToTheFullSpanOfVisiblePixels) {
    auto image = rgbaImage(
        100, 100, [](int x, int y) { return x >= 10 && x <= 29 && y >= 20 && y <= 59 ? red : transparent; });
    auto trimmed = trimmedToAlpha(image);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->pixelWidth(), 20);
    EXPECT_EQ(trimmed->pixelHeight(), 40);
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 39}, {19, 39}})
        EXPECT_EQ(pixelAt(*trimmed, x, y), red);

    // A one-pixel line is kept, not widened to the whole image.
    auto line =
        rgbaImage(10, 10, [](int x, int y) { return y == 3 && x >= 2 && x <= 7 ? blue : transparent; });
    auto trimmedLine = trimmedToAlpha(line);
    EXPECT_EQ(trimmedLine->pixelWidth(), 6);
    EXPECT_EQ(trimmedLine->pixelHeight(), 1);
}

TEST(ImageUtilities, TrimmedToAlphaThreshold) {
    // One opaque pixel at (5, 5) and one faint pixel at (1, 2).
    struct Case {
        std::uint8_t faintAlpha;
        int width;
        int height;
    };
    // Alpha must be above 10 to count. At 10 only the white pixel remains, giving 1 by 1; at 11
    // the box runs from (1, 2) to (5, 5), which is 5 by 4.
    for (Case c : {Case{10, 1, 1}, Case{0, 1, 1}, Case{11, 5, 4}, Case{255, 5, 4}}) {
        SCOPED_TRACE(int(c.faintAlpha));
        auto image = rgbaImage(10, 10, [&](int x, int y) {
            if (x == 5 && y == 5)
                return white;
            return x == 1 && y == 2 ? Rgba{0, 0, 0, c.faintAlpha} : transparent;
        });
        auto trimmed = trimmedToAlpha(image);
        EXPECT_EQ(trimmed->pixelWidth(), c.width);
        EXPECT_EQ(trimmed->pixelHeight(), c.height);
    }
}

TEST(ImageUtilities, TrimmedToAlphaKeepsScaleOrientationAndReadsEveryFormat) {
    // The visible part covers columns 2 to 4 and rows 1 to 2 of the stored pixels. The scale of 3
    // and the mirroring must be carried over to the result without having a part in finding that
    // box.
    auto source = rgbaImage(
        8, 6, [](int x, int y) { return x >= 2 && x < 5 && y >= 1 && y < 3 ? green : transparent; }, 3,
        Image::Orientation::UpMirrored);
    for (auto format : {Image::Format::RGBA8, Image::Format::BGRA8Premultiplied, Image::Format::A8}) {
        SCOPED_TRACE(int(format));
        auto trimmed = trimmedToAlpha(source->converted(format));
        EXPECT_EQ(trimmed->pixelWidth(), 3);
        EXPECT_EQ(trimmed->pixelHeight(), 2);
        EXPECT_EQ(trimmed->scale(), 3);
        EXPECT_EQ(trimmed->orientation(), Image::Orientation::UpMirrored);
    }
    // Grey has no alpha: everything counts.
    auto grey = trimmedToAlpha(source->converted(Image::Format::Gray8));
    EXPECT_EQ(grey->pixelWidth(), 8);
    EXPECT_EQ(grey->pixelHeight(), 6);
}

TEST(ImageUtilities, TrimmedToAlphaOfATransparentImageIsWhole) {
    auto image = solid(7, 5, transparent, 2);
    // With no visible pixel there is no box to crop to, so the image keeps its full size instead
    // of becoming empty.
    auto trimmed = trimmedToAlpha(image);
    EXPECT_EQ(trimmed->pixelWidth(), 7);
    EXPECT_EQ(trimmed->pixelHeight(), 5);
    EXPECT_EQ(trimmed->scale(), 2);
    EXPECT_EQ(trimmedToAlpha(nullptr), nullptr);
}

TEST(ImageUtilities, MaskedKeepsColourUnderTheMaskAlpha) {
    // Opaque red at 3x; a mask of alpha 128 everywhere halves the premultiplied colour.
    auto image = solid(4, 4, red, 3);
    std::vector<std::uint8_t> half(16, 128);
    auto mask = Image::fromMask(half, 4, 4);
    // The 3x scale is not carried over: the result has one point per pixel and is upright.
    auto result = masked(image, *mask);
    ASSERT_TRUE(result);
    ASSERT_NE(result, image);
    EXPECT_EQ(result->scale(), 1);
    EXPECT_EQ(result->orientation(), Image::Orientation::Up);
    EXPECT_EQ(result->pixelWidth(), 4);
    EXPECT_EQ(result->pixelHeight(), 4);
    auto premultiplied = result->converted(Image::Format::BGRA8Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The bytes are in the order blue, green, red, alpha, so red is at index 2. Full red
            // under alpha 128 becomes 255 * 128 / 255 = 128, and the tolerance of 1 leaves room
            // for rounding.
            const std::uint8_t* p = premultiplied->row(y) + x * 4;
            EXPECT_NEAR(p[2], 128, 1); // red
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[0], 0);
            EXPECT_NEAR(p[3], 128, 1);
        }
}

TEST(ImageUtilities, MaskedStretchesTheMaskAndIgnoresOrientation) {
    // Left half red, right half blue, shown turned half way round: the stored pixels are used.
    auto image = rgbaImage(
        8, 4, [](int x, int) { return x < 4 ? red : blue; }, 2, Image::Orientation::Down);
    // A 2 × 1 mask: opaque on the left, transparent on the right, stretched over 8 × 4.
    std::vector<std::uint8_t> halves{255, 0};
    // Had the half turn been applied, column 0 would be blue. Only the outermost columns are
    // checked, because stretching two mask pixels over eight columns may blend the ones in the
    // middle.
    auto result = masked(image, *Image::fromMask(halves, 2, 1));
    ASSERT_EQ(result->pixelWidth(), 8);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(pixelAt(*result, 0, y), red);
        EXPECT_EQ(pixelAt(*result, 7, y)[3], 0);
    }
    // A mask without alpha keeps everything.
    auto greyMask = solid(2, 2, white)->converted(Image::Format::Gray8);
    auto kept = masked(image, *greyMask);
    EXPECT_EQ(pixelAt(*kept, 0, 0), red);
    EXPECT_EQ(pixelAt(*kept, 7, 3), blue);
}

TEST(ImageUtilities, ApplyingMaskImageFallsBackToTheReceiver) {
    auto image = solid(3, 3, green, 2);
    // Pointer equality is meant: without a mask the same image comes back, not a copy.
    EXPECT_EQ(applyingMaskImage(image, nullptr), image);
    EXPECT_EQ(applyingMaskImage(nullptr, image), nullptr);
    EXPECT_EQ(masked(nullptr, *image), nullptr);

    // A fully clear mask is still a valid one. It must give a new, empty-looking image rather than
    // fall back to the receiver.
    std::vector<std::uint8_t> clear(9, 0);
    auto result = applyingMaskImage(image, Image::fromMask(clear, 3, 3));
    ASSERT_NE(result, image);
    EXPECT_EQ(result->scale(), 1);
    EXPECT_EQ(pixelAt(*result, 1, 1)[3], 0);
}

TEST(ImageUtilities, CompressedJPEGTriesDecreasingQualitiesUntilTheSizeFits) {
    // Noise keeps the encodings' sizes apart from one quality to the next.
    std::mt19937 random(7);
    auto image = rgbaImage(64, 64, [&](int, int) {
        return Rgba{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 255};
    });
    std::vector<std::vector<std::uint8_t>> encodings;
    // These are the qualities the helper is expected to go through, each nine tenths of the one
    // before: 0.8, 0.72, 0.648, 0.5832 and 0.52488. They are multiplied up step by step because
    // the encodings are compared byte for byte later.
    double quality = 0.8;
    for (int i = 0; i < 5; ++i, quality *= 0.9)
        encodings.push_back(*gfx::ImageEncoder::jpeg(*image, quality));
    // The checks below need strictly falling sizes. The encoding before the k-th is then at least
    // one byte larger, so it is not below a limit of the k-th size + 1 and is passed over.
    for (std::size_t i = 1; i < encodings.size(); ++i)
        ASSERT_LT(encodings[i].size(), encodings[i - 1].size());

    // Just under a limit of size + 1, the k-th quality is the first to fit.
    for (std::size_t k = 0; k < encodings.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(
            compressedJPEG(*image, encodings[k].size() + 1, 5, 0.8).valueOr(std::vector<std::uint8_t>{}),
            encodings[k]);
    }
    // A limit equal to the size does not fit ("below the limit").
    EXPECT_EQ(compressedJPEG(*image, encodings[0].size(), 5, 0.8).valueOr(std::vector<std::uint8_t>{}),
              encodings[1]);
    // Out of tries: the last encoding, still too large.
    EXPECT_EQ(compressedJPEG(*image, 1, 5, 0.8).valueOr(std::vector<std::uint8_t>{}), encodings[4]);
    // Three tries end at the third quality, index 2, even though the limit of one byte is never
    // met.
    EXPECT_EQ(compressedJPEG(*image, 1, 3, 0.8).valueOr(std::vector<std::uint8_t>{}), encodings[2]);
    // One try (or fewer): the first encoding whatever its size.
    EXPECT_EQ(compressedJPEG(*image, 1, 1, 0.8).valueOr(std::vector<std::uint8_t>{}), encodings[0]);
    // Zero tries must still encode once, so the caller gets data rather than nothing.
    EXPECT_EQ(compressedJPEG(*image, 1, 0, 0.8).valueOr(std::vector<std::uint8_t>{}), encodings[0]);
}

TEST(ImageUtilities, ResizedIsOpaqueOnlyForImagesWithoutAlpha) {
    // JPEG stores no alpha while the PNG below keeps it, so the same red picture takes both ways
    // through `resized`.
    auto photo =
        gfx::ImageDecoder::decode(*gfx::ImageEncoder::jpeg(*solid(20, 10, red), 0.9)).valueOr(nullptr);
    ASSERT_TRUE(photo);
    ASSERT_FALSE(photo->hasAlpha());
    // Fitting 20 by 10 into 40 by 40 doubles it to 40 by 20, covering rows 10 to 29. Rows 2 and 37
    // therefore lie in the bands, and row 20 lies in the picture.
    auto opaque = resized(*photo, {40, 40}, 1, ContentMode::ScaleAspectFit);
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->hasAlpha());
    // Letterbox bands of an opaque render are black, not transparent.
    EXPECT_EQ(pixelAt(*opaque, 20, 2), (Rgba{0, 0, 0, 255}));

    auto cutout = gfx::ImageDecoder::decode(*gfx::ImageEncoder::png(*solid(20, 10, red))).valueOr(nullptr);
    ASSERT_TRUE(cutout);
    ASSERT_TRUE(cutout->hasAlpha());
    auto fitted = resized(*cutout, {40, 40}, 1, ContentMode::ScaleAspectFit);
    EXPECT_TRUE(fitted->hasAlpha());
    EXPECT_EQ(pixelAt(*fitted, 20, 2)[3], 0);
    EXPECT_EQ(pixelAt(*fitted, 20, 20), red);
    EXPECT_EQ(pixelAt(*fitted, 20, 37)[3], 0);
}

TEST(ImageUtilities, ResizedStretchesWithoutAModeAndUsesTheScale) {
    auto image = rgbaImage(2, 1, [](int x, int) { return x == 0 ? red : blue; });
    // The size is in points, so 10 by 6 at scale 2 makes 20 by 12 pixels. Opposite corners are
    // read because the two source pixels may blend where they meet.
    auto stretched = resized(*image, {10, 6}, 2);
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->scale(), 2);
    EXPECT_EQ(stretched->pixelWidth(), 20);
    EXPECT_EQ(stretched->pixelHeight(), 12);
    EXPECT_EQ(pixelAt(*stretched, 0, 0), red);
    EXPECT_EQ(pixelAt(*stretched, 19, 11), blue);
    // A size without width gives null, not an empty image.
    EXPECT_EQ(resized(*image, {0, 10}, 1), nullptr);
}

TEST(ImageUtilities, FlippedMirrorsEachWay) {
    // 2 × 2 points at scale 1: red green / blue white.
    auto image = rgbaImage(2, 2, [](int x, int y) { return std::array{red, green, blue, white}[y * 2 + x]; });
    struct Case {
        int direction;
        std::array<Rgba, 4> expected;
    };
    // Direction 0 swaps left and right, 1 swaps top and bottom, and both 2 and -3 do the two
    // together. The four colours differ, so each flip leaves its own pattern.
    const Case cases[] = {
        {0, {green, red, white, blue}},
        {1, {blue, white, red, green}},
        {2, {white, blue, green, red}},
        {-3, {white, blue, green, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        auto result = flipped(*image, c.direction);
        ASSERT_TRUE(result);
        // No scale is passed, so the result takes the main screen's. Reading pixels 0 and 1 as the
        // two points relies on that being 1, as it is while there is no key window.
        EXPECT_EQ(result->size(), (Size{2, 2}));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixelAt(*result->converted(Image::Format::RGBA8), i % 2, i / 2), c.expected[i]);
    }
}

TEST(ImageUtilities, PaddedAddsATransparentMarginInPixels) {
    // 10 × 6 points at 2x; a 4-pixel margin is 2 points a side.
    auto image = solid(20, 12, red, 2);
    // The margin is given in pixels but the size grows in points: 10 + 2 * 2 = 14 and 6 + 2 * 2 =
    // 10, or 28 by 20 pixels. The picture then covers columns 4 to 23 and rows 4 to 15, and the
    // reads below sit on either side of its corners.
    auto result = padded(image, 4);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->scale(), 2);
    EXPECT_EQ(result->size(), (Size{14, 10}));
    EXPECT_EQ(result->pixelWidth(), 28);
    EXPECT_EQ(result->pixelHeight(), 20);
    EXPECT_EQ(pixelAt(*result, 3, 3)[3], 0);
    EXPECT_EQ(pixelAt(*result, 4, 4), red);
    EXPECT_EQ(pixelAt(*result, 23, 15), red);
    EXPECT_EQ(pixelAt(*result, 24, 16)[3], 0);

    // A negative margin eating the whole image leaves nothing to draw into.
    EXPECT_EQ(padded(image, -20), image);
    EXPECT_EQ(padded(nullptr, 4), nullptr);
}

TEST(ImageUtilities, FromColorFillsTheRectangleOrTheEllipse) {
    const gfx::Color colour = gfx::Color::rgb(0, 0, 1);
    auto rect = fromColor(colour, false, {10, 8}, 2);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->pixelWidth(), 20);
    EXPECT_EQ(rect->pixelHeight(), 16);
    EXPECT_EQ(pixelAt(*rect, 0, 0), blue);
    EXPECT_EQ(pixelAt(*rect, 19, 15), blue);

    auto ellipse = fromColor(colour, true, {10, 8}, 2);
    EXPECT_EQ(pixelAt(*ellipse, 0, 0)[3], 0);
    EXPECT_EQ(pixelAt(*ellipse, 19, 15)[3], 0);
    EXPECT_EQ(pixelAt(*ellipse, 10, 8), blue);
    // Column 1 is the first that lies wholly inside the ellipse at this height. Column 0 touches
    // the curve and is only partly covered, so its colour would not be exact.
    EXPECT_EQ(pixelAt(*ellipse, 1, 8), blue);

    EXPECT_EQ(fromColor(colour, false, {0, 8}, 2), nullptr);
}

TEST(ImageUtilities, DecodedReadsImageDataAtTheMainScreenScale) {
    auto source = solid(6, 4, green);
    // Empty data and unrecognised bytes are both errors but carry different codes, so a caller can
    // tell them apart.
    ASSERT_FALSE(decoded({}));
    EXPECT_EQ(decoded({}).error().code, "no-data");
    const std::vector<std::uint8_t> garbage{1, 2, 3, 4, 5};
    ASSERT_FALSE(decoded(garbage));
    EXPECT_EQ(decoded(garbage).error().code, "unknown-format");
    for (auto data : {*gfx::ImageEncoder::png(*source), *gfx::ImageEncoder::webp(*source, 1)}) {
        auto image = decoded(data).valueOr(nullptr);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 6);
        EXPECT_EQ(image->scale(), 1); // no key window
    }
}

TEST(ImageUtilities, MainScreenScaleComesFromTheKeyWindow) {
    ASSERT_TRUE(core::RunLoop::isMainThread());
    // The window's scale of 3 becomes the main screen's once it is key, and the calls below that
    // give no scale, or 0, must pick it up.
    auto window = ui::make<ui::Window>(Rect{0, 0, 100, 100}, 3.0);
    window->makeKeyAndVisible();
    auto image = decoded(*gfx::ImageEncoder::png(*solid(6, 4, green))).valueOr(nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 3);
    // The six by four stored pixels are unchanged; only the size in points shrinks, to 6 / 3 by 4
    // / 3.
    EXPECT_EQ(image->size(), (Size{2, 4.0 / 3}));
    auto tile = fromColor(gfx::Color::rgb(1, 0, 0), false, {2, 2}, 0);
    EXPECT_EQ(tile->pixelWidth(), 6);
    // The source is 4 by 2 pixels at 2x, that is 2 by 1 points. Redrawn at 3x it becomes 6 by 3
    // pixels, so the source's own scale decides the points but not the result's resolution.
    auto mirrored = flipped(*solid(4, 2, red, 2), 0);
    EXPECT_EQ(mirrored->scale(), 3);
    EXPECT_EQ(mirrored->pixelWidth(), 6);
    EXPECT_EQ(mirrored->pixelHeight(), 3);
    core::RunLoop::main().drainMain();
}

TEST(ImageUtilities, SnapshotImageDrawsTheViewIntoItsBounds) {
    // The frame starts at (5, 5) on purpose: a snapshot draws from the view's own bounds, so that
    // offset must not appear as an empty border in the picture.
    auto view = ui::make<ui::View>(Rect{5, 5, 20, 10});
    view->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
    auto child = ui::make<ui::View>(Rect{10, 0, 10, 10});
    child->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
    view->addSubview(child);

    // The 20 by 10 points become 40 by 20 pixels, and the child covers the right half, from column
    // 20 on.
    auto shot = snapshotImage(*view, true, std::nullopt, 2);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 40);
    EXPECT_EQ(shot->pixelHeight(), 20);
    EXPECT_EQ(pixelAt(*shot, 1, 1), red);
    EXPECT_EQ(pixelAt(*shot, 38, 18), blue);

    // A larger canvas: the view still fills only its bounds.
    auto larger = snapshotImage(*view, false, Size{30, 30}, 1);
    EXPECT_EQ(larger->pixelWidth(), 30);
    EXPECT_EQ(pixelAt(*larger, 1, 1), red);
    EXPECT_EQ(pixelAt(*larger, 25, 25)[3], 0);
    core::RunLoop::main().drainMain();
}

namespace {

// Noise in every byte (or only where `keep` says), so that every weight and rounding shows.
// Masks in A8 with `binary` hold only 0 and 255 (as a brushed cut-out mostly does).
ImagePtr noise(Image::Format format, int width, int height, unsigned seed, bool opaque = false,
               bool binary = false) {
    std::mt19937 random(seed);
    const int bytes = Image::bytesPerPixel(format);
    // The width is widened before multiplying, so the byte count is not worked out in int.
    std::vector<std::uint8_t> px(std::size_t(width) * height * bytes);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = binary ? (random() % 8 < 5 ? 255 : 0) : std::uint8_t(random());
    // In premultiplied pixels no colour may exceed its alpha, so random colours are cut down to
    // it: a blue of 200 over alpha 90 becomes 90. Without this the input would not be a valid
    // image of the format.
    if (format == Image::Format::BGRA8Premultiplied)
        for (std::size_t i = 0; i < px.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                px[i + c] = std::min(px[i + c], px[i + 3]);
    return Image::fromBuffer(format, width, height, std::move(px), opaque);
}

// The composite as the drawing layer makes it: the image, then the stretched mask destination-in.
ImagePtr drawnComposite(const Image& image, const Image& mask) {
    // The canvas takes its size from the pixel counts, and both images are set to scale 1 and
    // upright. The image is thus drawn one to one, and only the mask is stretched.
    const Rect all{0, 0, double(image.pixelWidth()), double(image.pixelHeight())};
    return gfx::ImageRenderer(all.size, 1, false).image([&](gfx::Context& context) {
        context.drawImage(*image.withScale(1, Image::Orientation::Up), all);
        // Destination-in keeps what is already drawn in proportion to the new alpha. The image has
        // to be drawn first; set any earlier, the mode would apply it to an empty canvas and leave
        // nothing.
        context.setBlendMode(gfx::BlendMode::DestinationIn);
        context.drawImage(*mask.withScale(1, Image::Orientation::Up), all);
    });
}

// The visible bounds by looking at every pixel.
std::optional<Rect> naiveVisibleBounds(const Image& image) {
    auto rgba = image.converted(Image::Format::RGBA8);
    // The limits start inside out, so the first visible pixel sets all four. If none is found
    // `maxX` stays at -1, which is the test for an empty result below.
    int minX = image.pixelWidth(), minY = image.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (image.format() == Image::Format::Gray8 || rgba->row(y)[x * 4 + 3] > 10) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return std::nullopt;
    // Both ends belong to the box, hence the + 1: columns 2 to 4 are three wide.
    return Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

} // namespace

// The mask is applied row by row rather than drawn; the bytes must be exactly the drawn ones for
// every stretch: up and down, uneven ratios, near 1, the same size, masks of one pixel, each format.
TEST(ImageUtilities, MaskedIsByteForByteTheDrawnComposite) {
    using F = Image::Format;
    struct Case {
        const char* what;
        int width, height;
        F imageFormat;
        bool imageOpaque;
        int maskWidth, maskHeight;
        F maskFormat;
        bool binaryMask{false};
    };
    // What matters in each case is the image's size against the mask's on either axis, since that
    // decides how the mask is resampled. "near one", for example, shrinks 512 to 510 across and
    // stretches 384 to 386 down, while "exactly half" takes 512 by 384 to 256 by 192. The opaque
    // flag belongs to the image and is set even where the noise has lower alpha.
    const Case cases[] = {
        {"saved cut-out, uneven ratio", 1001, 777, F::BGRA8Premultiplied, true, 512, 384,
         F::BGRA8Premultiplied},
        {"straight photo, alpha mask", 640, 480, F::RGBA8, false, 512, 384, F::A8},
        {"shrunk on one axis", 300, 200, F::BGRA8Premultiplied, false, 512, 170, F::A8},
        {"near one", 510, 386, F::RGBA8, true, 512, 384, F::BGRA8Premultiplied},
        {"same size", 128, 96, F::BGRA8Premultiplied, false, 128, 96, F::A8},
        {"one-pixel mask", 33, 17, F::RGBA8, false, 1, 1, F::A8},
        {"a row of mask", 257, 193, F::RGBA8, false, 64, 1, F::A8},
        {"grey mask keeps all", 97, 45, F::BGRA8Premultiplied, false, 20, 10, F::Gray8},
        {"straight mask", 211, 150, F::RGBA8, false, 77, 33, F::RGBA8},
        {"shrunk on both axes", 300, 250, F::BGRA8Premultiplied, false, 512, 384, F::BGRA8Premultiplied},
        {"just over half", 257, 193, F::RGBA8, true, 512, 384, F::A8},
        {"a wide strip", 2000, 10, F::RGBA8, false, 512, 384, F::A8},
        {"kept or cleared mask", 1200, 900, F::BGRA8Premultiplied, true, 512, 384, F::A8, true},
        {"exactly half (drawn from a reduced mask)", 256, 192, F::RGBA8, false, 512, 384, F::A8},
        {"mask shrunk below half (drawn)", 40, 30, F::RGBA8, false, 512, 384, F::A8},
    };
    unsigned seed = 1;
    // The seed goes up twice per case, so image and mask never share their noise. Inserting a case
    // changes the noise of those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = noise(c.imageFormat, c.width, c.height, seed++, c.imageOpaque);
        // The mask's scale and mirroring must have no influence. The reference resets both before
        // drawing, so a result that took them into account would differ.
        const auto mask = noise(c.maskFormat, c.maskWidth, c.maskHeight, seed++, false, c.binaryMask)
                              ->withScale(2, Image::Orientation::LeftMirrored);
        const auto result = masked(image, *mask);
        const auto drawn = drawnComposite(*image, *mask);
        ASSERT_TRUE(result && drawn);
        ASSERT_EQ(result->format(), Image::Format::BGRA8Premultiplied);
        EXPECT_EQ(result->scale(), 1);
        EXPECT_EQ(result->orientation(), Image::Orientation::Up);
        // `std::mismatch` takes no end for the second range here, so unequal sizes must stop the
        // test before it reads past the drawn pixels.
        ASSERT_EQ(result->pixels().size(), drawn->pixels().size());
        const auto differing =
            std::mismatch(result->pixels().begin(), result->pixels().end(), drawn->pixels().begin());
        EXPECT_EQ(differing.first, result->pixels().end())
            << "first difference at byte " << (differing.first - result->pixels().begin());
    }
}

// Trimming scans rows from each side and only outside the columns already kept; it must find the
// box every pixel gives, in every format, whatever the shape.
TEST(ImageUtilities, TrimmedToAlphaFindsTheBoxEveryPixelGives) {
    using F = Image::Format;
    std::mt19937 random(7);
    for (F format : {F::BGRA8Premultiplied, F::RGBA8, F::A8}) {
        // Besides a large image there are a short one, a single column and a single row, where the
        // scans from opposite sides meet at once.
        for (auto [width, height] :
             {std::pair{700, 500}, std::pair{65, 3}, std::pair{1, 90}, std::pair{300, 1}}) {
            // With no spots there is nothing visible, and the whole image is expected. One spot
            // gives a single pixel, and several may fall on the same place, which does no harm
            // because the box is worked out from the finished image.
            for (int spots : {0, 1, 3, 40}) {
                SCOPED_TRACE(testing::Message()
                             << int(format) << " " << width << "x" << height << " " << spots);
                const int bytes = Image::bytesPerPixel(format);
                // Alpha is the last of four bytes, or the only byte in A8.
                const int alphaAt = bytes == 4 ? 3 : 0;
                std::vector<std::uint8_t> px(std::size_t(width) * height * bytes, 0);
                // Faint pixels (alpha 10) everywhere count as transparent.
                for (std::size_t i = std::size_t(alphaAt); i < px.size(); i += std::size_t(bytes * 7))
                    px[i] = 10;
                for (int s = 0; s < spots; ++s) {
                    // The pixel's index is row * width + column, times the bytes per pixel. In the
                    // 700-wide image with four bytes, row 2 and column 5 give (1400 + 5) * 4 =
                    // 5620.
                    const std::size_t at =
                        (std::size_t(random() % unsigned(height)) * width + random() % unsigned(width)) *
                        bytes;
                    // The value 11 is the lowest that counts as visible. Writing it to every byte
                    // of the pixel also keeps colour no larger than alpha, as the premultiplied
                    // format needs.
                    for (int k = 0; k < bytes; ++k)
                        px[at + k] = 11;
                }
                const auto image =
                    Image::fromBuffer(format, width, height, px)->withScale(2, Image::Orientation::Down);
                const auto trimmed = trimmedToAlpha(image);
                ASSERT_TRUE(trimmed);
                EXPECT_EQ(trimmed->scale(), 2);
                EXPECT_EQ(trimmed->orientation(), Image::Orientation::Down);
                const auto box = naiveVisibleBounds(*image).value_or(Rect(0, 0, width, height));
                ASSERT_EQ(trimmed->pixelWidth(), int(box.width()));
                ASSERT_EQ(trimmed->pixelHeight(), int(box.height()));
                // Equal sizes alone would miss a box in the wrong place, so the bytes are compared
                // with a crop to the reference box. Giving `std::equal` both ends makes a
                // difference in length fail as well.
                const auto expected = image->cropped(box);
                EXPECT_TRUE(std::equal(trimmed->pixels().begin(), trimmed->pixels().end(),
                                       expected->pixels().begin(), expected->pixels().end()));
            }
        }
    }
}

} // namespace foundation
