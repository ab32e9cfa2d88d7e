// The bands where a straight picture's samples reach ink hold every byte drawing it changes, and leave
// out its transparent surround.
#include "PictureInk.h"

#include <gfx/AffineTransform.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Side of the square target in pixels. At four bytes a pixel, byte i lies in column i / 4 % kSide
// and row i / 4 / kSide.
constexpr int kSide = 240;

// A soft-edged disc with noise on a transparent surround, premultiplied, off the picture's centre.
std::shared_ptr<gfx::Image> cutout(int w, int h) {
    std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance from the disc's centre in units of its radius, so 1 is the rim. For 150 by
            // 130 the centre is (67.5, 71.5) and the radius 39.
            const double d = std::hypot(x - w * 0.45, y - h * 0.55) / (std::min(w, h) * 0.3);
            // Opaque up to d = 5/6, then fading to nothing at d = 1: with a radius of 39, the last
            // 6.5 pixels are the soft edge.
            const double a = std::clamp((1 - d) * 6, 0.0, 1.0);
            // The shift keeps the top five bits, so the noise runs from 0 to 31.
            const std::uint32_t n = (std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u) >> 27;
            std::uint8_t* p = bytes.data() + (std::size_t(y) * w + x) * 4;
            // The largest sums, 40 + 150 + 31 and 200 + 31, stay under 255, so no byte wraps and
            // no colour exceeds its alpha, as premultiplied pixels require.
            p[0] = std::uint8_t(std::lround(a * (40 + 150.0 * x / w + n)));
            p[1] = std::uint8_t(std::lround(a * (200 - 120.0 * y / h + n)));
            p[2] = std::uint8_t(std::lround(a * 90));
            p[3] = std::uint8_t(std::lround(a * 255));
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, w, h, std::move(bytes));
}

std::vector<std::uint8_t> background() {
    std::vector<std::uint8_t> px(std::size_t(kSide) * kSide * 4);
    // Opaque, with colour bytes spread over 0 to 199.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = std::uint8_t(i % 4 == 3 ? 255 : (i * 37 / 5) % 200);
    return px;
}

// Draws on a fresh background each time, so results can be compared byte by byte. Null bands means
// the whole picture is drawn.
std::vector<std::uint8_t> drawn(const gfx::Image& picture, const gfx::AffineTransform& toDevice,
                                const std::vector<gfx::Rect>* bands) {
    std::vector<std::uint8_t> px = background();
    gfx::Context context(px.data(), kSide, kSide, kSide * 4);
    // A window draws under the whole pixels of what changed.
    const gfx::Rect changed[] = {{0, 0, kSide, 100}, {10, 100, kSide - 10, kSide - 100}};
    // The two rectangles leave out the ten leftmost columns below row 100, so the bands are also
    // tried under a clip that isn't one rectangle.
    context.clipToPixels(changed);
    if (bands)
        context.clipToPixels(*bands);
    context.concat(toDevice);
    context.drawImage(picture, gfx::Rect{0, 0, double(picture.pixelWidth()), double(picture.pixelHeight())});
    return px;
}

} // namespace

TEST(PictureInk, BandsHoldEveryByteTheStraightPictureChanges) {
    const auto picture = cutout(150, 130);
    const ui::PictureInk ink(*picture);
    struct Case {
        const char* what;
        gfx::AffineTransform toDevice;
    };
    const Case cases[] = {
        {"in place", gfx::AffineTransform::translation(20, 30)},
        {"moved by parts of a pixel", gfx::AffineTransform::translation(31.37, 12.81)},
        {"enlarged a little", {1.0364, 0, 0, 1.0364, 18.4, 25.77}},
        {"enlarged more along one axis", {1.42, 0, 0, 1.13, -6.5, 9.25}},
        {"shrunk", {0.61, 0, 0, 0.74, 70.2, 40.9}},
        {"partly off the target", {1.2, 0, 0, 1.2, 150.3, -40.6}},
    };
    const double pictureArea = double(picture->pixelWidth()) * picture->pixelHeight();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bands = ink.bands(c.toDevice);
        ASSERT_FALSE(bands.empty());
        double area = 0;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            area += bands[i].width() * bands[i].height();
            // Bands may share an edge but no area; an overlap would also count twice in the sum
            // checked below.
            for (std::size_t j = i + 1; j < bands.size(); ++j)
                EXPECT_FALSE(bands[i].intersects(bands[j]) && !bands[i].intersection(bands[j]).isEmpty());
        }
        // The disc fills about a third of the picture's box.
        EXPECT_LT(area, 0.6 * pictureArea * c.toDevice.a * c.toDevice.d);
        // Outside the bands, drawing the picture whole changes no byte; inside them, drawing only there
        // gives its bytes within a level (Pixman rounds its bilinear samples alike on either path).
        const auto whole = drawn(*picture, c.toDevice, nullptr);
        const auto banded = drawn(*picture, c.toDevice, &bands);
        const auto untouched = background();
        int changedOutside = 0, changedInside = 0, worstInside = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // The pixel's centre stands for all four of its bytes: byte 965 is in pixel 241,
            // column 1 and row 1, so the point is (1.5, 1.5).
            const gfx::Point p{double(i / 4 % kSide) + 0.5, double(i / 4 / kSide) + 0.5};
            const bool inside =
                std::any_of(bands.begin(), bands.end(), [&](const gfx::Rect& b) { return b.contains(p); });
            if (!inside) {
                changedOutside += whole[i] != untouched[i];
                EXPECT_EQ(banded[i], untouched[i]);
                continue;
            }
            changedInside += whole[i] != untouched[i];
            worstInside = std::max(worstInside, std::abs(int(banded[i]) - int(whole[i])));
        }
        EXPECT_EQ(changedOutside, 0);
        // Without this, a picture that was never drawn would pass the other byte checks with zero
        // differences.
        EXPECT_GT(changedInside, 3000) << "the picture is drawn";
        EXPECT_LE(worstInside, 1);
    }
}

TEST(PictureInk, AClearPictureHasNoBands) {
    const auto clear = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, 40, 30,
                                              std::vector<std::uint8_t>(40 * 30 * 4, 0));
    EXPECT_TRUE(ui::PictureInk(*clear).bands(gfx::AffineTransform::translation(3, 4)).empty());
}
