#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace gfx;

namespace {

// A 4000×3000 photo stand-in with fine detail: a smooth gradient, a band of 1-pixel
// checkerboard and a band of noise, opaque BGRA.
std::shared_ptr<Image> detailedPhoto() {
    const int w = 4000, h = 3000;
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = px.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = row + x * 4;
            if (y >= 1000 && y < 1500) {
                const std::uint8_t v = (x + y) % 2 ? 255 : 0;
                p[0] = p[1] = p[2] = v;
            } else if (y >= 1800 && y < 2300) {
                seed = seed * 1664525u + 1013904223u;
                p[0] = std::uint8_t(seed >> 24);
                p[1] = std::uint8_t(seed >> 16);
                p[2] = std::uint8_t(seed >> 8);
            } else {
                p[0] = std::uint8_t(x * 255 / w);
                p[1] = std::uint8_t(y * 255 / h);
                p[2] = std::uint8_t((x + y) * 255 / (w + h));
            }
            p[3] = 255;
        }
    }
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(px), true);
}

// The photo at `zoom`, its pixel (originX, originY) at the output's top-left, into 1000×750
// pixels.
std::shared_ptr<Image> view(const Image& photo, double zoom, Point origin, InterpolationQuality quality,
                            Size* sampled = nullptr) {
    return ImageRenderer({1000, 750}, 1).image([&](Context& c) {
        c.setInterpolationQuality(quality);
        c.drawImage(photo, Rect{-origin.x * zoom, -origin.y * zoom, photo.pixelWidth() * zoom,
                                photo.pixelHeight() * zoom});
        if (sampled)
            *sampled = c.lastSampledImageSize();
    });
}

// An independent reference for `view`: the exact mean of each k×k block for a 1/k shrink, and
// bilinear interpolation between pixel centres (edges clamped) for magnification.
std::shared_ptr<Image> referenceView(const Image& photo, double zoom, Point origin) {
    const int w = 1000, h = 750;
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    auto at = [&](int x, int y, int k) {
        x = std::clamp(x, 0, photo.pixelWidth() - 1);
        y = std::clamp(y, 0, photo.pixelHeight() - 1);
        return double(photo.row(y)[x * 4 + k]);
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            for (int k = 0; k < 4; ++k) {
                double v = 0;
                if (zoom < 1) {
                    const int n = int(std::lround(1 / zoom));
                    const int x0 = int(origin.x) + i * n, y0 = int(origin.y) + j * n;
                    for (int dy = 0; dy < n; ++dy)
                        for (int dx = 0; dx < n; ++dx)
                            v += at(x0 + dx, y0 + dy, k);
                    v /= n * n;
                } else {
                    const double u = origin.x + (i + 0.5) / zoom - 0.5;
                    const double t = origin.y + (j + 0.5) / zoom - 0.5;
                    const int x = int(std::floor(u)), y = int(std::floor(t));
                    const double fx = u - x, fy = t - y;
                    v = (at(x, y, k) * (1 - fx) + at(x + 1, y, k) * fx) * (1 - fy) +
                        (at(x, y + 1, k) * (1 - fx) + at(x + 1, y + 1, k) * fx) * fy;
                }
                out[(std::size_t(j) * w + i) * 4 + k] = std::uint8_t(std::lround(v));
            }
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(out), true);
}

double meanDifference(const Image& a, const Image& b, int y0 = 0, int y1 = -1) {
    if (y1 < 0)
        y1 = a.pixelHeight();
    double sum = 0;
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* ra = a.row(y);
        const std::uint8_t* rb = b.row(y);
        for (int i = 0; i < a.pixelWidth() * 4; ++i, ++n)
            sum += std::abs(int(ra[i]) - int(rb[i]));
    }
    return sum / double(n);
}

} // namespace

TEST(ImageLevels, DrawsAreCloseToAnExactReferenceAtEveryZoom) {
    auto photo = detailedPhoto();
    struct Case {
        double zoom;
        Point origin;
        Size level;
    };
    for (const Case& c : {Case{0.25, {0, 0}, {1000, 750}}, Case{1, {1500, 900}, {4000, 3000}},
                          Case{2, {1700, 1200}, {4000, 3000}}}) {
        Size sampled;
        auto drawn = view(*photo, c.zoom, c.origin, InterpolationQuality::Default, &sampled);
        auto reference = referenceView(*photo, c.zoom, c.origin);
        ASSERT_TRUE(drawn && reference);
        EXPECT_EQ(sampled, c.level) << "zoom " << c.zoom;
        EXPECT_LE(meanDifference(*drawn, *reference), 2.0) << "zoom " << c.zoom;
    }
    // The fixture is one where skipping pixels shows: nearest sampling from the full pixels is far
    // off in the detailed bands.
    auto nearest = view(*photo, 0.25, {0, 0}, InterpolationQuality::None);
    auto reference = referenceView(*photo, 0.25, {0, 0});
    EXPECT_GT(meanDifference(*nearest, *reference, 250, 375), 20.0);
}

TEST(ImageLevels, LevelsAreBuiltOnceOnDemandAndSharedByCopies) {
    auto photo = detailedPhoto();
    const auto before = Image::levelBuildCount();
    Size sampled;
    view(*photo, 0.25, {0, 0}, InterpolationQuality::Default, &sampled);
    EXPECT_EQ(sampled, (Size{1000, 750}));
    EXPECT_EQ(Image::levelBuildCount() - before, 2u); // 2000×1500, then 1000×750
    // Another image over the same pixels finds them made.
    auto copy = photo->withScale(2, Image::Orientation::Up);
    view(*copy, 0.25, {0, 0}, InterpolationQuality::Default, &sampled);
    EXPECT_EQ(Image::levelBuildCount() - before, 2u);
    // Zoom 0.5 wants level 1, made already; zoom 0.125 needs one more.
    view(*photo, 0.5, {0, 0}, InterpolationQuality::Default, &sampled);
    EXPECT_EQ(sampled, (Size{2000, 1500}));
    view(*photo, 0.125, {0, 0}, InterpolationQuality::Default, &sampled);
    EXPECT_EQ(sampled, (Size{500, 375}));
    EXPECT_EQ(Image::levelBuildCount() - before, 3u);
    EXPECT_EQ(photo->maxLevel(), 11);
}

TEST(ImageLevels, HalvingIsTheRoundedMeanOfEachBlock) {
    // 5×3 with an odd column and row dropped; a 1-pixel-high image halves across only.
    std::vector<std::uint8_t> px(5 * 3 * 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = std::uint8_t(i * 37 % 256);
    auto image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, 5, 3, px);
    auto half = image->level(1);
    ASSERT_EQ(half->pixelWidth(), 2);
    ASSERT_EQ(half->pixelHeight(), 1);
    for (int x = 0; x < 2; ++x)
        for (int k = 0; k < 4; ++k) {
            int sum = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    sum += px[(std::size_t(dy) * 5 + 2 * x + dx) * 4 + k];
            EXPECT_EQ(half->row(0)[x * 4 + k], (sum + 2) / 4);
        }
    auto line = Image::fromBuffer(Image::Format::BGRA8Premultiplied, 4, 1, std::vector<std::uint8_t>(16, 10));
    EXPECT_EQ(line->level(1)->pixelWidth(), 2);
    EXPECT_EQ(line->level(1)->pixelHeight(), 1);
    EXPECT_EQ(line->level(1)->row(0)[0], 10);
}

TEST(ImageLevels, OnlyTheLastHolderMayWriteAndStaleLevelsAreDropped) {
    const int w = 64, h = 64;
    std::vector<std::uint8_t> grey(std::size_t(w) * h * 4, 100);
    auto image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, grey);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->level(1)->pixels()[0], 100);

    {
        // Another holder of the image, or of its pixels, rules writing out.
        auto copy = image;
        EXPECT_TRUE(Image::exclusivePixels(image).empty());
        auto drawable = image->drawable();
        copy.reset();
        EXPECT_TRUE(Image::exclusivePixels(image).empty());
        auto rescaled = image->withScale(2, Image::Orientation::Up);
        drawable.reset();
        EXPECT_TRUE(Image::exclusivePixels(image).empty());
    }
    EXPECT_TRUE(Image::exclusivePixels(nullptr).empty());

    auto pixels = Image::exclusivePixels(image);
    ASSERT_EQ(pixels.size(), grey.size());
    std::fill(pixels.begin(), pixels.end(), std::uint8_t(200));
    EXPECT_EQ(image->pixels()[0], 200);
    EXPECT_EQ(image->drawable()->pixels()[0], 200);
    // The level made from the old pixels is gone; a new one shows the new ones.
    EXPECT_FALSE(image->builtLevel(1));
    EXPECT_EQ(image->level(1)->pixels()[0], 200);

    // Shared pixels (pages mapped only for reading) are never handed out for writing, even to their last
    // holder, and their owner lives as long as an image over them.
    auto owner = std::make_shared<std::vector<std::uint8_t>>(grey);
    std::weak_ptr<std::vector<std::uint8_t>> watched = owner;
    auto shared = Image::fromShared(Image::Format::BGRA8Premultiplied, w, h, owner, *owner);
    ASSERT_TRUE(shared);
    owner.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(shared->pixels().data(), watched.lock()->data());
    EXPECT_TRUE(Image::exclusivePixels(shared).empty());
    EXPECT_EQ(shared->level(1)->pixels()[0], 100);
    shared.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(
        Image::fromShared(Image::Format::BGRA8Premultiplied, w, h + 1, std::make_shared<int>(0), grey));

    // A converted image's drawable copy is made again after a write.
    auto rgba =
        Image::fromBuffer(Image::Format::RGBA8, 2, 1, std::vector<std::uint8_t>{10, 20, 30, 255, 0, 0, 0, 0});
    EXPECT_EQ(rgba->drawable()->pixels()[0], 30);
    auto bytes = Image::exclusivePixels(rgba);
    ASSERT_EQ(bytes.size(), 8u);
    bytes[2] = 40;
    EXPECT_EQ(rgba->drawable()->pixels()[0], 40);
}
