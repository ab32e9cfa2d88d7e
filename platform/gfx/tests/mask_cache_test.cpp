// Image masks kept resampled to device pixels between draws: the same pixels as a fresh draw, sampled
// again exactly when the mask, its scale or its sub-pixel place changes.
#include <gfx/AffineTransform.h>
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/MaskCache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using gfx::AffineTransform;
using gfx::Context;
using gfx::MaskCache;

// The target is 200 by 160 device pixels, which at scale 2 is 100 by 80 points. The fills of {0,
// 0, 100, 80} below cover exactly that, so a change to one of these constants has to be carried
// into those rectangles and into the pixel ranges checked later.
constexpr int kWidth = 200, kHeight = 160;
constexpr double kScale = 2;

// A mask with smooth parts and fine detail, so that any change of sampling shows.
std::shared_ptr<gfx::Image> makeMask(int width, int height, unsigned seed) {
    std::vector<std::uint8_t> alpha(std::size_t(width) * height);
    // Unsigned arithmetic wraps without undefined behaviour, so a seed gives the same mask on
    // every run, and different seeds start different sequences.
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The ramp runs from 0 at the top left to (255 + 128) / 2 = 191 at the bottom right.
            // The max keeps a mask one pixel wide or high from dividing by zero.
            const int smooth = (x * 255 / std::max(1, width - 1) + y * 128 / std::max(1, height - 1)) / 2;
            // The top five bits give 0 to 31, so the detail adds 0 to 124, on every other pixel in
            // a checkerboard. Ramp and detail can reach 191 + 124 = 315, which is why the sum is
            // clamped before it is narrowed to a byte.
            const int detail = (x + y) % 2 ? int(state >> 27) * 4 : 0;
            alpha[std::size_t(y) * width + x] = std::uint8_t(std::clamp(smooth + detail, 0, 255));
        }
    return gfx::Image::fromMask(alpha, width, height);
}

struct Draw {
    std::shared_ptr<gfx::Image> mask;
    gfx::Rect rect;
    AffineTransform transform;
    double alpha{1};
    // A null rectangle stands for no clip; render() tests for it and then leaves the context
    // unclipped.
    gfx::Rect clip = gfx::Rect::null();
};

// A two-colour picture shown through the mask; with `cache` the kept samples are used.
std::vector<std::uint8_t> render(const Draw& d, MaskCache* cache, std::uint64_t generation) {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4, 0);
    Context c(pixels.data(), kWidth, kHeight, kWidth * 4, kScale);
    if (!d.clip.isNull())
        c.clip(d.clip);
    c.setAlpha(d.alpha);
    // Both fills are gathered in one layer, and the mask is applied once, when the layer ends. The
    // clip and the alpha are set before it opens.
    c.beginTransparencyLayer();
    c.setFillColor(gfx::Color::rgb(0.9, 0.3, 0.1, 1));
    c.fillRect({0, 0, 100, 80});
    c.setFillColor(gfx::Color::rgb(0.1, 0.4, 0.8, 1));
    c.fillRect({30, 20, 70, 60});
    // The generation matters only on the cached path; fresh draws pass 0 and it is ignored.
    if (cache)
        c.endTransparencyLayer(*d.mask, d.rect, d.transform, *cache, generation);
    else
        c.endTransparencyLayer(*d.mask, d.rect, d.transform);
    return pixels;
}

struct Case {
    std::string name;
    Draw draw;
};

std::vector<Case> cases() {
    // The small mask is magnified: its 37 columns spread over 70 points, or 140 device pixels. The
    // 600 by 450 one goes the other way, into 80 by 60 device pixels, a reduction of 7.5.
    auto small = makeMask(37, 29, 1);
    return {
        {"magnified, off the pixel grid", {small, {3.3, 5.7, 70, 50}, {}}},
        {"shrunk (a smaller level)", {makeMask(600, 450, 2), {10, 10, 40, 30}, {}}},
        {"turned",
         {small,
          {0, 0, 50, 40},
          AffineTransform::rotation(0.4).concatenating(AffineTransform::translation(40, 8))}},
        {"mirrored orientation",
         {std::shared_ptr<gfx::Image>(small->withScale(1, gfx::Image::Orientation::LeftMirrored)),
          {8, 4, 60, 70},
          {}}},
        {"half alpha", {small, {3.3, 5.7, 70, 50}, {}, 0.5}},
    };
}

} // namespace

TEST(MaskCache, KeptSamplesGiveThePixelsOfAFreshDraw) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto fresh = render(c.draw, nullptr, 0);
        // Two blank pictures would also compare equal, so the fresh draw must have left something.
        ASSERT_TRUE(std::any_of(fresh.begin(), fresh.end(), [](std::uint8_t b) { return b != 0; }));
        MaskCache cache;
        EXPECT_EQ(render(c.draw, &cache, 7), fresh);

        // Drawn again, moved by whole device pixels (half points at scale 2), or only in part:
        // nothing is sampled again and every pixel is what a fresh draw gives.
        Draw moved = c.draw;
        // At scale 2 this is a move of 3 and -4 device pixels. It is concatenated after the case's
        // own transform, so it stays a whole-pixel move for the turned case too.
        moved.transform = moved.transform.concatenating(AffineTransform::translation(1.5, -2));
        Draw part = c.draw;
        // In device pixels the clip spans x 40 to 86 and y 30 to 64, the same ranges the loops
        // below walk.
        part.clip = {20, 15, 23, 17};
        const auto movedFresh = render(moved, nullptr, 0);
        const auto partFresh = render(part, nullptr, 0);
        // The count is shared by all caches, so only differences mean anything. It is read after
        // the fresh draws, so that whatever they sample stays out of the comparison.
        const auto made = MaskCache::resamplesMade();
        EXPECT_EQ(render(c.draw, &cache, 7), fresh);
        EXPECT_EQ(render(moved, &cache, 7), movedFresh);
        const auto partial = render(part, &cache, 7);
        EXPECT_EQ(MaskCache::resamplesMade(), made);
        EXPECT_EQ(partial, partFresh);
        // Inside a whole-pixel clip, the part equals the whole.
        for (int y = 30; y < 64; ++y)
            for (int x = 40; x < 86; ++x)
                for (int k = 0; k < 4; ++k) {
                    const std::size_t i = (std::size_t(y) * kWidth + x) * 4 + k;
                    ASSERT_EQ(partial[i], fresh[i]) << "at " << x << ", " << y;
                }
    }
}

TEST(MaskCache, ChangesSampleTheMaskAgain) {
    const Draw base{makeMask(37, 29, 1), {3.3, 5.7, 70, 50}, {}};
    struct Change {
        std::string name;
        Draw draw;
        std::uint64_t generation;
    };
    Draw otherImage = base;
    otherImage.mask = makeMask(37, 29, 3);
    Draw subPixel = base;
    // A quarter of a point is half a device pixel at scale 2, so the mask falls differently on the
    // pixel grid.
    subPixel.transform = AffineTransform::translation(0.25, 0);
    Draw scaled = base;
    scaled.transform = AffineTransform::scale(1.1, 1.1);
    const std::vector<Change> changes{
        {"new generation of the same image", base, 2},
        {"another image", otherImage, 2},
        {"a move by part of a pixel", subPixel, 2},
        {"another scale", scaled, 2},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        const auto expected = render(change.draw, nullptr, 0);
        // Each change gets its own cache, filled by the base draw, so that what one row leaves
        // behind cannot serve the next.
        MaskCache cache;
        const auto first = render(base, &cache, 1);
        const auto made = MaskCache::resamplesMade();
        const auto shown = render(change.draw, &cache, change.generation);
        EXPECT_EQ(MaskCache::resamplesMade(), made + 1);
        EXPECT_EQ(shown, expected);
        // A new generation alone brings the same image in the same place: it must be sampled
        // again, yet look as before. The other rows must visibly differ from the base, or a stale
        // result could pass unnoticed.
        if (change.draw.mask != base.mask || !(change.draw.transform == base.transform)) {
            EXPECT_NE(shown, first);
        } else {
            EXPECT_EQ(shown, first);
        }
    }
    // Dropped samples are made again.
    const auto expected = render(base, nullptr, 0);
    MaskCache cache;
    render(base, &cache, 1);
    cache.clear();
    const auto made = MaskCache::resamplesMade();
    EXPECT_EQ(render(base, &cache, 1), expected);
    EXPECT_EQ(MaskCache::resamplesMade(), made + 1);
}

// The mask shows as the mask image drawn into its rectangle would (bilinear, from the level that
// suits the scale): within 2/255 of it.
TEST(MaskCache, TheMaskLooksLikeTheImageDrawnThere) {
    for (const auto& c : cases()) {
        // Neither context below sets an alpha, so the half-alpha case would only repeat the
        // magnified one.
        if (c.draw.alpha < 1)
            continue;
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> masked(std::size_t(kWidth) * kHeight * 4, 0);
        std::vector<std::uint8_t> drawn(masked.size(), 0);
        {
            Context m(masked.data(), kWidth, kHeight, kWidth * 4, kScale);
            // White fills the whole target at full opacity, so the alpha left in each pixel is
            // what the mask let through.
            m.beginTransparencyLayer();
            m.setFillColor(gfx::Color::white());
            m.fillRect({0, 0, 100, 80});
            MaskCache cache;
            m.endTransparencyLayer(*c.draw.mask, c.draw.rect, c.draw.transform, cache, 1);
            Context d(drawn.data(), kWidth, kHeight, kWidth * 4, kScale);
            d.concat(c.draw.transform);
            d.drawImage(*c.draw.mask, c.draw.rect);
        }
        int worst = 0;
        // Starting at 3 and stepping by 4 visits just the alpha bytes; the colours of the two
        // pictures are not compared.
        for (std::size_t i = 3; i < masked.size(); i += 4)
            worst = std::max(worst, std::abs(int(masked[i]) - int(drawn[i])));
        EXPECT_LE(worst, 2);
    }
}
