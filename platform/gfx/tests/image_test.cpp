/*
 * Checks image pixel storage through its results: format conversions, orientation, cropping, tags,
 * and who owns or may write the bytes. Most tests build a tiny image from literal bytes, derive
 * another from it and compare the stored bytes, so a rounding or ordering change shows as an exact
 * mismatch. Ownership tests compare data pointers, watch an owner through a weak pointer, or drop
 * images in a set order. The writer tests also share one process-wide buffer pool, so they look at
 * changes in its counter, or empty it first, instead of relying on absolute counts.
 */
#include <gfx/Image.h>
#include <gfx/KeptPixelBuffers.h>

#include "PixelBufferPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

using namespace gfx;
using Format = Image::Format;
using Px = std::array<std::uint8_t, 4>;

namespace {

// Copies the pixels into a vector, so they compare by value and the result stays valid after the
// image is gone.
std::vector<std::uint8_t> bytesOf(const Image& image) {
    return {image.pixels().begin(), image.pixels().end()};
}

} // namespace

// Each image is a single pixel, so the four expected bytes are the whole output. Red and blue swap
// places between the two formats, which is why the 50 in {200, 100, 50, 128} comes out first. Low
// alpha loses colour for good: at alpha 1, blue 128 becomes 128/255 = 0.5, rounds to 1, and comes
// back as 255. In the saturating case 200·255/100 = 510 is held at 255.
TEST(Image, FourChannelConversionsAreByteExact) {
    struct Case {
        Format from;
        Px in;
        Format to;
        Px out;
    } cases[] = {
        // Premultiplying rounds to nearest: 50·128/255 = 25.1, 100·128/255 = 50.2, 200·128/255 = 100.4.
        {Format::RGBA8, {200, 100, 50, 128}, Format::BGRA8Premultiplied, {25, 50, 100, 128}},
        {Format::RGBA8, {255, 255, 255, 255}, Format::BGRA8Premultiplied, {255, 255, 255, 255}},
        {Format::RGBA8, {10, 20, 30, 0}, Format::BGRA8Premultiplied, {0, 0, 0, 0}},
        {Format::RGBA8, {255, 0, 128, 1}, Format::BGRA8Premultiplied, {1, 0, 1, 1}},
        // Unpremultiplying: 100·255/128 = 199.2, 50·255/128 = 99.6, 25·255/128 = 49.8.
        {Format::BGRA8Premultiplied, {25, 50, 100, 128}, Format::RGBA8, {199, 100, 50, 128}},
        {Format::BGRA8Premultiplied, {1, 0, 1, 1}, Format::RGBA8, {255, 0, 255, 1}},
        {Format::BGRA8Premultiplied, {0, 0, 0, 0}, Format::RGBA8, {0, 0, 0, 0}},
        // Colour above alpha is not valid premultiplied data; it saturates.
        {Format::BGRA8Premultiplied, {0, 0, 200, 100}, Format::RGBA8, {255, 0, 0, 100}},
    };
    for (const auto& c : cases) {
        auto image = Image::fromPixels(c.from, 1, 1, c.in);
        ASSERT_TRUE(image);
        auto converted = image->converted(c.to);
        EXPECT_EQ(converted->format(), c.to);
        EXPECT_EQ(bytesOf(*converted), std::vector<std::uint8_t>(c.out.begin(), c.out.end()))
            << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);
    }
}

// The luma weights add up to 256, so white stays 255: (65280 + 128) >> 8 = 255. Pure green gives
// (38250 + 128) >> 8 = 149, because the shift drops the fraction of 149.9. Its alpha of 10 changes
// nothing, so luma ignores alpha.
TEST(Image, OneChannelConversionsAreByteExact) {
    struct Case {
        Format from;
        std::vector<std::uint8_t> in;
        Format to;
        std::vector<std::uint8_t> out;
    } cases[] = {
        // Rec. 601 luma in 8.8 fixed point: (77 r + 150 g + 29 b + 128) >> 8.
        {Format::RGBA8, {255, 0, 0, 255}, Format::Gray8, {77}},
        {Format::RGBA8, {0, 255, 0, 10}, Format::Gray8, {149}},
        {Format::RGBA8, {0, 0, 255, 255}, Format::Gray8, {29}},
        {Format::RGBA8, {255, 255, 255, 255}, Format::Gray8, {255}},
        {Format::RGBA8, {9, 8, 7, 42}, Format::A8, {42}},
        {Format::BGRA8Premultiplied, {9, 8, 7, 42}, Format::A8, {42}},
        {Format::Gray8, {93}, Format::RGBA8, {93, 93, 93, 255}},
        {Format::Gray8, {93}, Format::BGRA8Premultiplied, {93, 93, 93, 255}},
        // Masks: alpha = byte, colour black.
        {Format::Gray8, {93}, Format::A8, {93}},
        {Format::A8, {93}, Format::Gray8, {93}},
        {Format::A8, {93}, Format::RGBA8, {0, 0, 0, 93}},
        {Format::A8, {93}, Format::BGRA8Premultiplied, {0, 0, 0, 93}},
    };
    for (const auto& c : cases) {
        auto image = Image::fromPixels(c.from, 1, 1, c.in);
        ASSERT_TRUE(image);
        EXPECT_EQ(bytesOf(*image->converted(c.to)), c.out) << int(c.from) << " -> " << int(c.to);
    }
}

// With width 2 and stride 3, the third byte of each row is skipped: the 128 is padding as well as
// the last 99. The result is packed tightly, leaving 0, 255 and then 7, 99.
TEST(Image, MaskBecomesAlphaOnlyImage) {
    std::vector<std::uint8_t> mask{0, 255, 128, 7, 99, 99 /* padding */};
    auto image = Image::fromMask(mask, 2, 2, 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), Format::A8);
    EXPECT_EQ(bytesOf(*image), (std::vector<std::uint8_t>{0, 255, 7, 99}));
    EXPECT_EQ(image->alphaInfo(), Image::AlphaInfo::AlphaOnly);
    EXPECT_TRUE(image->hasAlpha());
}

// The opaque flag turns a four-channel format's alpha into a skipped byte while keeping its
// position, first or last. The one-channel formats are tried without the flag: gray reports no
// alpha, and A8 is nothing but alpha.
TEST(Image, AlphaInfoFollowsFormatAndOpacity) {
    struct Case {
        Format format;
        bool opaque;
        Image::AlphaInfo info;
        bool hasAlpha;
    } cases[] = {
        {Format::BGRA8Premultiplied, false, Image::AlphaInfo::PremultipliedFirst, true},
        {Format::BGRA8Premultiplied, true, Image::AlphaInfo::NoneSkipFirst, false},
        {Format::RGBA8, false, Image::AlphaInfo::Last, true},
        {Format::RGBA8, true, Image::AlphaInfo::NoneSkipLast, false},
        {Format::Gray8, false, Image::AlphaInfo::None, false},
        {Format::A8, false, Image::AlphaInfo::AlphaOnly, true},
    };
    for (const auto& c : cases) {
        // Four bytes cover one pixel of the widest format; the one-channel formats need just the
        // first, and the surplus is accepted.
        std::vector<std::uint8_t> px(4, 7);
        auto image = Image::fromPixels(c.format, 1, 1, px, 0, c.opaque);
        EXPECT_EQ(image->alphaInfo(), c.info);
        EXPECT_EQ(image->hasAlpha(), c.hasAlpha);
    }
    // An opaque image's alpha bytes read as 255.
    auto opaque = Image::fromPixels(Format::RGBA8, 1, 1, std::vector<std::uint8_t>{1, 2, 3, 4}, 0, true);
    EXPECT_EQ(opaque->pixels()[3], 255);
}

// Sixteen bytes are exactly 2×2 RGBA pixels, so 3×2, needing 24, is refused while 2×2 passes. A
// stride of 7 is below the 8 bytes of a two-pixel row. Refusal is reported as a null pointer,
// which callers must test before use.
TEST(Image, RejectsBadSizesAndShortData) {
    std::vector<std::uint8_t> px(16);
    EXPECT_FALSE(Image::fromPixels(Format::RGBA8, 0, 1, px));
    EXPECT_FALSE(Image::fromPixels(Format::RGBA8, 2, -1, px));
    EXPECT_FALSE(Image::fromPixels(Format::RGBA8, 3, 2, px));
    EXPECT_FALSE(Image::fromPixels(Format::RGBA8, 2, 2, px, 7)); // stride shorter than a row
    EXPECT_TRUE(Image::fromPixels(Format::RGBA8, 2, 2, px));
    EXPECT_FALSE(Image::fromBuffer(Format::Gray8, 5, 5, std::vector<std::uint8_t>(24)));
}

// Size is the pixel size divided by the scale, with width and height swapped for quarter turns:
// 30×12 at scale 3 is 10×4 upright and 4×10 for Right or LeftMirrored. A half turn or a plain flip
// keeps the order.
TEST(Image, SizeIsInPointsAndFollowsOrientation) {
    auto image = Image::fromBuffer(Format::Gray8, 30, 12, std::vector<std::uint8_t>(360));
    EXPECT_EQ(image->size(), (Size{30, 12}));
    auto scaled = image->withScale(3, Image::Orientation::Up);
    EXPECT_EQ(scaled->size(), (Size{10, 4}));
    EXPECT_EQ(scaled->pixels().data(), image->pixels().data()); // shares the pixels
    EXPECT_EQ(image->withScale(3, Image::Orientation::Right)->size(), (Size{4, 10}));
    EXPECT_EQ(image->withScale(3, Image::Orientation::LeftMirrored)->size(), (Size{4, 10}));
    EXPECT_EQ(image->withScale(3, Image::Orientation::DownMirrored)->size(), (Size{10, 4}));
}

TEST(Image, NormalizedOrientationTurnsThePixelsUpright) {
    // Stored 3 × 2:   a b c
    //                 d e f
    std::vector<std::uint8_t> px{'a', 'b', 'c', 'd', 'e', 'f'};
    auto image = Image::fromPixels(Format::Gray8, 3, 2, px);
    struct Case {
        Image::Orientation orientation;
        int width;
        std::string shown; // rows top to bottom
    } cases[] = {
        {Image::Orientation::Up, 3, "abcdef"},
        {Image::Orientation::Down, 3, "fedcba"},
        {Image::Orientation::Right, 2, "daebfc"},         // 90° clockwise
        {Image::Orientation::Left, 2, "cfbead"},          // 90° counter-clockwise
        {Image::Orientation::UpMirrored, 3, "cbafed"},    // left-right
        {Image::Orientation::DownMirrored, 3, "defabc"},  // top-bottom
        {Image::Orientation::LeftMirrored, 2, "adbecf"},  // transpose
        {Image::Orientation::RightMirrored, 2, "fcebda"}, // transverse
    };
    for (const auto& c : cases) {
        // Setting the orientation only changes how the stored pixels are to be shown; normalizing
        // then moves the bytes. For Right, the left column read from the bottom up becomes the
        // first row, giving "da", then "eb" and "fc".
        auto upright = image->withScale(2, c.orientation)->normalizedOrientation();
        EXPECT_EQ(upright->orientation(), Image::Orientation::Up);
        // The byte string alone can't tell a 2×3 result from a 3×2 one, so the width is checked
        // too.
        EXPECT_EQ(upright->pixelWidth(), c.width);
        EXPECT_EQ(upright->scale(), 2);
        auto bytes = bytesOf(*upright);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.shown) << int(c.orientation);
    }
}

TEST(Image, CropClipsToTheImage) {
    std::vector<std::uint8_t> px(4 * 3);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = std::uint8_t(i);
    auto image = Image::fromPixels(Format::Gray8, 4, 3, px)->withScale(2, Image::Orientation::Up);
    // The rectangle is in pixels although the image has scale 2: columns 1 to 2 of rows 1 to 2 are
    // bytes 5, 6, 9 and 10. The crop comes back at scale 1, so a caller wanting the old scale must
    // set it again.
    auto crop = image->cropped({1, 1, 2, 2});
    ASSERT_TRUE(crop);
    EXPECT_EQ(bytesOf(*crop), (std::vector<std::uint8_t>{5, 6, 9, 10}));
    EXPECT_EQ(crop->scale(), 1);

    auto clipped = image->cropped({2.5, -1, 10, 10}); // integral: x 2..4, clipped to the image
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->pixelWidth(), 2);
    EXPECT_EQ(clipped->pixelHeight(), 3);
    EXPECT_EQ(bytesOf(*clipped), (std::vector<std::uint8_t>{2, 3, 6, 7, 10, 11}));

    // A rectangle wholly outside the four columns, or one with no area, yields null and not an
    // empty image.
    EXPECT_FALSE(image->cropped({5, 0, 2, 2}));
    EXPECT_FALSE(image->cropped({1, 1, 0, 2}));
}

// A derived image takes over the tag its source has when it is made. Setting nullopt clears the
// tag, which is distinct from having an empty one.
TEST(Image, TagTravelsWithDerivedImages) {
    auto image = Image::fromBuffer(Format::Gray8, 1, 1, {0});
    EXPECT_FALSE(image->tag());
    image->setTag("Nature3");
    EXPECT_EQ(image->tag(), "Nature3");
    EXPECT_EQ(image->withScale(2, Image::Orientation::Up)->tag(), "Nature3");
    image->setTag(std::nullopt);
    EXPECT_FALSE(image->tag());
}

TEST(Image, DrawableIsPremultipliedBgra) {
    auto image = Image::fromPixels(Format::RGBA8, 1, 1, Px{200, 100, 50, 128});
    auto drawable = image->drawable();
    EXPECT_EQ(drawable->format(), Format::BGRA8Premultiplied);
    EXPECT_EQ(bytesOf(*drawable), (std::vector<std::uint8_t>{25, 50, 100, 128}));
    // This compares pointers, so it passes only if the second call hands back the very same image.
    EXPECT_EQ(image->drawable(), drawable); // converted once
}

TEST(Image, WriterSetsTheBytesOfAFreshImage) {
    int calls = 0;
    auto count = [&](std::span<std::uint8_t>) { ++calls; };
    // A bad size must be refused before the callback runs, since there is no valid buffer to give
    // it; the counter proves it was not called.
    EXPECT_FALSE(Image::fromWriter(Format::RGBA8, 0, 3, count));
    EXPECT_FALSE(Image::fromWriter(Format::A8, 3, -1, count));
    EXPECT_EQ(calls, 0);

    struct Case {
        Format format;
        bool opaque;
        bool readsOpaque;
        std::uint8_t byte3; // byte 3 as stored (written 3 × 7, or 255 for an opaque image's alpha)
    } cases[] = {
        {Format::RGBA8, false, false, 21},
        {Format::RGBA8, true, true, 255},
        {Format::BGRA8Premultiplied, true, true, 255},
        {Format::Gray8, true, false, 21},
        {Format::A8, false, false, 21},
    };
    for (const auto& c : cases) {
        const int w = 5, h = 3;
        std::vector<std::uint8_t> written;
        auto image = Image::fromWriter(
            c.format, w, h,
            [&](std::span<std::uint8_t> bytes) {
                // Each byte gets its index times 7, modulo 256, so byte 3 is 21 before any alpha
                // is overwritten.
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = std::uint8_t(i * 7);
                // The copy is taken inside the callback because making an opaque image changes the
                // alpha bytes afterwards.
                written.assign(bytes.begin(), bytes.end());
            },
            c.opaque);
        ASSERT_TRUE(image);
        ASSERT_EQ(written.size(), std::size_t(w) * h * Image::bytesPerPixel(c.format));
        EXPECT_EQ(image->isOpaque(), c.readsOpaque);
        EXPECT_EQ(image->pixels()[3], c.byte3);
        // An image that reads as opaque has its alpha bytes set to 255, so it no longer equals
        // what was written. Gray8 ignores the opaque flag here and is compared in full.
        if (!c.readsOpaque) {
            EXPECT_EQ(bytesOf(*image), written);
        }
        // The first byte of a row is never the alpha of a four-channel format, so this holds for
        // opaque images too. For RGBA, row 2 starts at byte 40, which holds 280 modulo 256 = 24.
        EXPECT_EQ(image->row(2)[0], written[std::size_t(2) * image->bytesPerRow()]);
    }

    // Photo-sized (past the size that asks for huge pages): every byte is what the writer left.
    const int w = 2048, h = 1300;
    // The pattern repeats after 251 bytes, which divides neither a row of 8192 bytes nor a power
    // of two, so a block landing at the wrong row or page offset would show up.
    auto large = Image::fromWriter(Format::RGBA8, w, h, [](std::span<std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i % 251);
    });
    ASSERT_TRUE(large);
    const auto pixels = large->pixels();
    ASSERT_EQ(pixels.size(), std::size_t(w) * h * 4);
    // Mismatches are counted and checked once, because the loop covers over ten million bytes.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        wrong += pixels[i] != std::uint8_t(i % 251);
    EXPECT_EQ(wrong, 0u);

    // The only holder may write it again in place, like any other image.
    auto again = Image::exclusivePixels(large);
    ASSERT_EQ(again.size(), pixels.size());
    again[0] = 200;
    EXPECT_EQ(large->drawable()->pixels()[3], large->pixels()[3]);
    EXPECT_EQ(large->pixels()[0], 200);
    // A second pointer to the same image is enough to rule out writing, even though no other image
    // was derived.
    auto shared = large;
    EXPECT_TRUE(Image::exclusivePixels(large).empty());
}

// Photo-sized writer buffers go back to a pool when the last image over them is gone, and only then.
TEST(Image, WriterBuffersAreReusedOnlyOnceTheirImagesAreGone) {
    const int w = 1024, h = 300; // 1.2 MB: large enough to be kept
    auto fill = [](std::uint8_t value) {
        return [value](std::span<std::uint8_t> bytes) { std::fill(bytes.begin(), bytes.end(), value); };
    };
    auto allAre = [](const Image& image, std::uint8_t value) {
        const auto px = image.pixels();
        return std::all_of(px.begin(), px.end(), [value](std::uint8_t b) { return b == value; });
    };
    auto first = Image::fromWriter(Format::RGBA8, w, h, fill(1));
    // The turned image shares the first one's buffer, so resetting the first pointer must not
    // release those bytes.
    auto turned = first->withScale(2, Image::Orientation::Left);
    first.reset();
    // `turned` still shows the first buffer: the next image must not get it.
    auto second = Image::fromWriter(Format::RGBA8, w, h, fill(2));
    EXPECT_TRUE(allAre(*turned, 1));
    EXPECT_TRUE(allAre(*second, 2));

    // The pool is shared by the whole process and earlier work may have raised its counter, so
    // only the difference counts. It is read before the two buffers are given back.
    const auto reusedBefore = PixelBufferPool::shared().reused();
    turned.reset();
    second.reset();
    auto third = Image::fromWriter(Format::RGBA8, w, h, fill(3));
    auto fourth = Image::fromWriter(Format::RGBA8, w, h, fill(4));
    // Both released buffers must be taken up again, one by each new image; the pointer check after
    // this makes sure the same buffer was not handed out twice.
    EXPECT_EQ(PixelBufferPool::shared().reused(), reusedBefore + 2);
    EXPECT_NE(third->pixels().data(), fourth->pixels().data());
    EXPECT_TRUE(allAre(*third, 3));
    EXPECT_TRUE(allAre(*fourth, 4));
}

// Once the work that made them is over, the kept buffers are freed: the next image of their size gets a
// fresh one.
TEST(Image, KeptWriterBuffersAreFreedOnRelease) {
    const int w = 1024, h = 310; // 1.2 MB: large enough to be kept
    auto fill = [](std::span<std::uint8_t> bytes) { std::fill(bytes.begin(), bytes.end(), 7); };
    // Empties the pool of whatever earlier tests left, so the byte count below covers this test's
    // buffer alone.
    releaseKeptPixelBuffers();
    Image::fromWriter(Format::RGBA8, w, h, fill).reset();
    Image::fromWriter(Format::RGBA8, w, h, fill).reset();
    // The second image reused the buffer the first gave back, so one buffer of 1024·310·4 =
    // 1269760 bytes is freed, not two. A further release finds nothing and returns 0.
    EXPECT_EQ(releaseKeptPixelBuffers(), std::size_t(w) * h * 4);
    EXPECT_EQ(releaseKeptPixelBuffers(), 0u);

    const auto reusedBefore = PixelBufferPool::shared().reused();
    auto next = Image::fromWriter(Format::RGBA8, w, h, fill);
    // An unchanged counter means the new image's buffer did not come from the pool.
    EXPECT_EQ(PixelBufferPool::shared().reused(), reusedBefore);
}

// Adopted pixels are read where they lie, for as long as any image over them lives, and never written.
TEST(Image, AdoptedPixelsKeepTheirOwnerAndAreNotWritten) {
    std::vector<std::uint8_t> bytes{1, 2, 3, 255, 4, 5, 6, 255};
    // The owner is only a lifetime token here: it is unrelated to the vector, which must itself
    // outlive the images. Moving it in leaves the image with the sole strong reference, and the
    // weak pointer observes when that is dropped.
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watched = owner;
    auto image = Image::fromShared(Format::BGRA8Premultiplied, 2, 1, std::move(owner), bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels().data(), bytes.data()) << "not copied";
    // The pixels are already premultiplied BGRA, so drawing needs no conversion and reads the same
    // memory.
    EXPECT_EQ(image->drawable()->pixels().data(), bytes.data());
    EXPECT_TRUE(Image::exclusivePixels(image).empty());
    auto turned = image->withScale(2, Image::Orientation::Left);
    image.reset();
    EXPECT_FALSE(watched.expired()) << "a derived image still reads them";
    turned.reset();
    EXPECT_TRUE(watched.expired());

    // Adoption needs enough bytes (3×1 takes 12 and there are 8), a non-null owner and a positive
    // size; otherwise the result is null.
    EXPECT_FALSE(Image::fromShared(Format::BGRA8Premultiplied, 3, 1, std::make_shared<int>(0), bytes));
    EXPECT_FALSE(Image::fromShared(Format::BGRA8Premultiplied, 2, 1, nullptr, bytes));
    EXPECT_FALSE(Image::fromShared(Format::BGRA8Premultiplied, 0, 1, std::make_shared<int>(0), bytes));
}
