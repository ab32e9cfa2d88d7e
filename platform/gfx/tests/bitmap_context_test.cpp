/*
 * Checks how a bitmap context stores pixels, by drawing small fills and comparing the resulting
 * bytes with exact values. Some tests hand the context a caller's buffer and read that buffer
 * after the context's scope has closed; others let the context own its pixels and read them
 * through data() or makeImage(). Together they cover byte order, row padding, the origin, existing
 * content, rejected sizes and the cleared start of a new bitmap.
 */
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace gfx;
using Layout = BitmapContext::ByteLayout;

TEST(BitmapContext, WritesEachByteLayout) {
    struct Case {
        Layout layout;
        int bytesPerPixel;
        std::vector<std::uint8_t> opaqueRed;
        std::vector<std::uint8_t> halfBlue; // blue at alpha 0.5, premultiplied
    } cases[] = {
        {Layout::RGBAPremultipliedLast, 4, {255, 0, 0, 255}, {0, 0, 128, 128}},
        {Layout::ARGBPremultipliedFirst, 4, {255, 255, 0, 0}, {128, 0, 0, 128}},
        {Layout::BGRAPremultipliedFirst, 4, {0, 0, 255, 255}, {128, 0, 0, 128}},
        // Luma of red (77·255 + 128) >> 8 = 77; half blue over black: (29·128 + 128) >> 8 = 15.
        {Layout::Gray8, 1, {77}, {15}},
        {Layout::Alpha8, 1, {255}, {128}},
    };
    for (const auto& c : cases) {
        // With 4 bytes per pixel a row is 12 bytes of pixels in a stride of 16; with 1 byte per
        // pixel it is 3 in a stride of 7.
        const int stride = 3 * c.bytesPerPixel + 4; // padded rows
        std::vector<std::uint8_t> memory(std::size_t(stride) * 2, 0);
        {
            // The inner scope matters: memory is compared only after the context is destroyed,
            // with no explicit flush.
            BitmapContext bitmap(memory, 3, 2, stride, c.layout);
            ASSERT_TRUE(bitmap.isValid());
            bitmap.context().setFillColor(Color::rgb(1, 0, 0));
            bitmap.context().fillRect({0, 0, 1, 1});
            bitmap.context().setBlendMode(BlendMode::Copy);
            // Alpha 0.5 is 127.5 of 255 and is expected as 128, in the alpha byte and in the
            // premultiplied blue byte alike.
            bitmap.context().setFillColor(Color::rgb(0, 0, 1, 0.5));
            bitmap.context().fillRect({1, 0, 1, 1});
        }
        const std::vector<std::uint8_t> first(memory.begin(), memory.begin() + c.bytesPerPixel);
        const std::vector<std::uint8_t> second(memory.begin() + c.bytesPerPixel,
                                               memory.begin() + 2 * c.bytesPerPixel);
        EXPECT_EQ(first, c.opaqueRed) << int(c.layout);
        EXPECT_EQ(second, c.halfBlue) << int(c.layout);
        // Padding bytes are never written.
        for (int i = 3 * c.bytesPerPixel; i < stride; ++i)
            EXPECT_EQ(memory[i], 0) << int(c.layout);
    }
}

TEST(BitmapContext, StartsFromTheBufferContent) {
    std::vector<std::uint8_t> grey(4 * 4, 100);
    {
        // Stride 0 is accepted here for tightly packed rows, so 4 rows of 4 gray bytes fill the
        // 16-byte buffer.
        BitmapContext bitmap(grey, 4, 4, 0, Layout::Gray8);
        bitmap.context().setFillColor(Color::white());
        bitmap.context().fillRect({0, 0, 2, 4});
    }
    // The fill covers columns 0 and 1, so byte 0 turns white while byte 3, in the last column,
    // keeps its 100.
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[3], 100);

    std::vector<std::uint8_t> rgba{10, 20, 30, 255};
    {
        BitmapContext bitmap(rgba, 1, 1, 0, Layout::RGBAPremultipliedLast);
        bitmap.context().setFillColor(Color::rgb(0, 0, 0, 0)); // drawing nothing visible
        bitmap.context().fillRect({0, 0, 1, 1});
    }
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{10, 20, 30, 255}));
}

TEST(BitmapContext, BottomLeftOriginPutsYZeroAtTheLastRow) {
    BitmapContext bitmap(2, 3, Layout::Alpha8, BitmapContext::Origin::BottomLeft);
    bitmap.context().fillRect({0, 0, 2, 1});
    // Drawing is flushed before the bytes are read, as the context is still alive here.
    bitmap.flush();
    auto data = bitmap.data();
    EXPECT_EQ(data[0], 0);
    // Rows are 2 bytes wide, so index 4 starts the third and last row in memory, where y = 0
    // lands.
    EXPECT_EQ(data[2 * 2], 255);
    EXPECT_EQ(data[2 * 2 + 1], 255);
}

TEST(BitmapContext, MakeImageAndInvalidBuffers) {
    BitmapContext bitmap(2, 2, Layout::RGBAPremultipliedLast);
    bitmap.context().setFillColor(Color::rgb(0, 1, 0));
    bitmap.context().fillAll();
    auto image = bitmap.makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 2);
    EXPECT_TRUE(image->hasAlpha());
    auto rgba = image->converted(Image::Format::RGBA8);
    // Byte 5 of the second row is the green channel of its second pixel.
    EXPECT_EQ(rgba->row(1)[4 + 1], 255);
    auto gray = BitmapContext(3, 1, Layout::Gray8).makeImage();
    EXPECT_EQ(gray->format(), Image::Format::Gray8);

    std::vector<std::uint8_t> small(10);
    // Four RGBA pixels need 16 bytes, more than the 10 supplied.
    EXPECT_FALSE(BitmapContext(small, 2, 2, 0, Layout::RGBAPremultipliedLast).isValid());
    EXPECT_FALSE(BitmapContext(small, 2, 2, 1, Layout::Gray8).isValid()); // stride below a row
    EXPECT_FALSE(BitmapContext(0, 5, Layout::Gray8).isValid());
    EXPECT_FALSE(BitmapContext(0, 5, Layout::Gray8).makeImage());
}

TEST(BitmapContext, ABitmapOfItsOwnStartsClearedAfterOneOfTheSameSizeDrew) {
    // Photo-sized buffers are reused from one bitmap to the next: none of the last picture may show.
    for (const Layout layout :
         {Layout::RGBAPremultipliedLast, Layout::BGRAPremultipliedFirst, Layout::Gray8, Layout::Alpha8}) {
        const int side = 1100;
        {
            // This bitmap must be gone before the next is created, or its buffer could not be
            // reused and the test would prove nothing.
            BitmapContext used(side, side, layout);
            ASSERT_TRUE(used.isValid());
            used.context().setFillColor(Color::rgb(0.2, 0.9, 0.4, 1));
            used.context().fillRect({0, 0, double(side), double(side)});
            ASSERT_TRUE(used.makeImage());
        }
        BitmapContext fresh(side, side, layout);
        ASSERT_TRUE(fresh.isValid());
        const auto bytes = fresh.data();
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
            << int(layout);
        const auto image = fresh.makeImage();
        ASSERT_TRUE(image);
        const auto pixels = image->pixels();
        // A gray bitmap draws over black: its picture is opaque black.
        const bool gray = layout == Layout::Gray8;
        // Counts nonzero bytes, exempting every fourth one (alpha) when a gray bitmap's image
        // comes back in a format other than Gray8.
        std::size_t unexpected = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            unexpected += pixels[i] != 0 && !(gray && image->format() != Image::Format::Gray8 && i % 4 == 3);
        EXPECT_EQ(unexpected, 0u) << int(layout);
    }
}
