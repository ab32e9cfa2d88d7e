#include "StrokeMaskImages.h"

#include <gfx/Image.h>
#include <gfx/Rect.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace ai {

namespace {

constexpr int kWidth = 200, kHeight = 100;

// A premultiplied BGRA bitmap that paints opaque white squares.
struct Bitmap {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4, 0);
    gfx::Rect paint(int x, int y, int side) {
        for (int row = y; row < y + side; ++row)
            std::fill_n(bytes.begin() + (std::ptrdiff_t(row) * kWidth + x) * 4, side * 4, std::uint8_t(255));
        return gfx::Rect{double(x), double(y), double(side), double(side)};
    }
    bool shownBy(const gfx::Image& image) const {
        return std::equal(bytes.begin(), bytes.end(), image.pixels().begin(), image.pixels().end());
    }
};

TEST(StrokeMaskImagesTest, EachImageShowsTheBitmapAndOnlyChangesAreCopied) {
    Bitmap bitmap;
    StrokeMaskImages images;
    const std::uint64_t whole = std::uint64_t(kWidth) * kHeight * 4;

    // The first two images are copied whole; after that each one takes only what changed.
    auto first = images.next(bitmap.bytes, kWidth, kHeight, bitmap.paint(10, 10, 8));
    ASSERT_TRUE(first);
    EXPECT_TRUE(bitmap.shownBy(*first));
    auto second = images.next(bitmap.bytes, kWidth, kHeight, bitmap.paint(30, 10, 8));
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(bitmap.shownBy(*second));
    EXPECT_EQ(images.copiedBytes(), 2 * whole);

    // The mask view lets go of the image it showed before (it shows `second` now).
    first.reset();
    std::shared_ptr<gfx::Image> shown = second;
    second.reset();
    for (int step = 0; step < 20; ++step) {
        const std::uint64_t before = images.copiedBytes();
        auto next = images.next(bitmap.bytes, kWidth, kHeight, bitmap.paint(35 + step * 5, 10, 8));
        ASSERT_TRUE(next);
        EXPECT_NE(next, shown);
        EXPECT_TRUE(bitmap.shownBy(*next)) << step;
        // This change and the one the image missed while off screen: two 8 × 8 squares at most.
        EXPECT_LE(images.copiedBytes() - before, 2u * 13 * 8 * 4) << step;
        shown = next;
    }

    // Nothing changed: the image on screen stays.
    EXPECT_EQ(images.next(bitmap.bytes, kWidth, kHeight, gfx::Rect{}), shown);
}

TEST(StrokeMaskImagesTest, AnImageHeldElsewhereIsNeverWrittenTo) {
    Bitmap bitmap;
    StrokeMaskImages images;
    auto kept = images.next(bitmap.bytes, kWidth, kHeight, bitmap.paint(0, 0, 10));
    auto shown = images.next(bitmap.bytes, kWidth, kHeight, bitmap.paint(20, 0, 10));
    const std::vector<std::uint8_t> keptPixels(kept->pixels().begin(), kept->pixels().end());
    // `kept` is still held (say, by the owner): its turn makes a new image instead.
    auto next = images.next(bitmap.bytes, kWidth, kHeight, bitmap.paint(40, 0, 10));
    EXPECT_NE(next, kept);
    EXPECT_TRUE(bitmap.shownBy(*next));
    EXPECT_TRUE(std::equal(keptPixels.begin(), keptPixels.end(), kept->pixels().begin()));
    // So does an image whose pixels another image shares.
    auto sharing = shown->drawable();
    shown.reset();
    auto after = images.next(bitmap.bytes, kWidth, kHeight, bitmap.paint(60, 0, 10));
    EXPECT_TRUE(bitmap.shownBy(*after));
    EXPECT_FALSE(std::equal(bitmap.bytes.begin(), bitmap.bytes.end(), sharing->pixels().begin()));

    // A new bitmap of another size starts over.
    images.reset();
    std::vector<std::uint8_t> small(40 * 20 * 4, 7);
    auto fresh = images.next(small, 40, 20, gfx::Rect{});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->pixelWidth(), 40);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), fresh->pixels().begin()));
    // A bitmap shorter than its size says is refused.
    EXPECT_FALSE(images.next(std::span(small).first(100), 40, 20, gfx::Rect{}));
}

} // namespace

} // namespace ai
