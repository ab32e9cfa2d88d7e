/*
 * Checks an image view that can lay a blurred, darkened copy over its sharp picture. The radius
 * acts as a switch: zero shows no copy, and a value above zero gives a fixed blur of 80 followed
 * by an exposure change of -0.8. Results are compared with the same two gfx steps run directly, by
 * bytes and by mean brightness in linear light.
 */
#include <foundation/BlurNetworkImageView.h>

#include <gfx/ExposureAdjust.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>

#include <testkit/ManualClockTest.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace foundation {
namespace {

// Fills rows from the top with no padding between them, asking pixel(x, y) for red, green and
// blue; alpha is always 255. The sizes are computed as size_t so that large pictures do not
// overflow int.
std::shared_ptr<gfx::Image> imageOf(int width, int height, auto pixel) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &bytes[(std::size_t(y) * width + x) * 4];
            auto [r, g, b] = pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, bytes);
}

// Reading bytes by channel needs a known order, so pictures are converted before their rows are
// touched.
std::shared_ptr<gfx::Image> rgba(const gfx::Image& image) {
    return image.converted(gfx::Image::Format::RGBA8);
}

// Decodes an sRGB byte to linear light between 0 and 1. The middle value 128 gives about 0.216,
// not 0.5, so averaging the raw bytes would not measure exposure.
double linear(std::uint8_t value) {
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double meanLinearLuminance(const gfx::Image& image) {
    auto pixels = rgba(image);
    double sum = 0;
    for (int y = 0; y < pixels->pixelHeight(); ++y)
        for (int x = 0; x < pixels->pixelWidth(); ++x) {
            const auto* p = pixels->row(y) + x * 4;
            // The three weights add up to 1, so an all-white picture has a mean of 1.
            sum += 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
        }
    return sum / (double(pixels->pixelWidth()) * pixels->pixelHeight());
}

using BlurNetworkImageViewTest = testkit::ManualClockTest;

TEST_F(BlurNetworkImageViewTest, WithoutARadiusOnlyTheSharpPictureShows) {
    auto view = ui::make<BlurNetworkImageView>(gfx::Rect{0, 0, 50, 50});
    auto picture = imageOf(20, 10, [](int x, int) { return std::tuple{std::uint8_t(x * 10), 40, 80}; });
    view->setImage(picture);
    EXPECT_EQ(view->image(), picture);
    EXPECT_EQ(view->blurImageView()->image(), nullptr);
    EXPECT_TRUE(view->placeholderView()->isHidden());
    // The blurred copy lies above the placeholder and covers the view.
    ASSERT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(view->subviews().back(), view->blurImageView());
    view->layoutIfNeeded();
    EXPECT_EQ(view->blurImageView()->frame(), view->bounds());
    // The mode is passed on to the copy, so both pictures keep the same placement in the view.
    view->setContentMode(ui::ContentMode::Center);
    EXPECT_EQ(view->blurImageView()->contentMode(), ui::ContentMode::Center);
}

TEST_F(BlurNetworkImageViewTest, ARadiusAboveZeroShowsTheBlurredDarkenedCopyAtTheSourceSize) {
    // A one-pixel white line on black.
    auto line = imageOf(401, 20, [](int x, int) {
        std::uint8_t v = x == 200 ? 255 : 0;
        return std::tuple{v, v, v};
    });
    auto view = ui::make<BlurNetworkImageView>(gfx::Rect{0, 0, 50, 50});
    view->setBlurRadius(3);
    view->setImage(line);
    auto shown = view->blurImageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 401);
    EXPECT_EQ(shown->pixelHeight(), 20);
    EXPECT_EQ(shown->scale(), 1);

    // The radius of 3 set above appears nowhere here: the strength is fixed. Blurring comes first
    // and darkening second.
    auto reference = rgba(*gfx::ExposureAdjust::apply(*gfx::GaussianBlur::apply(*line, 80), -0.8));
    auto got = rgba(*shown);
    int worst = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 401 * 4; ++x)
            worst = std::max(worst, std::abs(int(got->row(y)[x]) - int(reference->row(y)[x])));
    EXPECT_LE(worst, 2);
    // The blur reaches far beyond the line on both sides.
    EXPECT_GT(got->row(10)[(200 - 101) * 4], 0);
    // Pixels 99 and 301 lie 101 away from the line, further than a blur of radius 3 would carry
    // any light.
    EXPECT_GT(got->row(10)[(200 + 101) * 4], 0);

    // Any radius above zero gives the same picture; zero takes it away again.
    view->setBlurRadius(40);
    view->setImage(line);
    EXPECT_EQ(rgba(*view->blurImageView()->image())->row(10)[200 * 4], got->row(10)[200 * 4]);
    // No new setImage is needed here; setting zero removes the copy at once.
    view->setBlurRadius(0);
    EXPECT_EQ(view->blurImageView()->image(), nullptr);
}

TEST_F(BlurNetworkImageViewTest, TheCopyIsDarkerByEightTenthsOfAStopInLinearLight) {
    // Channels stay between 40 and 159, so neither step can clip at black or white and distort the
    // ratio.
    auto picture = imageOf(120, 90, [](int x, int y) {
        return std::tuple{std::uint8_t(40 + x), std::uint8_t(60 + y), std::uint8_t(150 - x / 2)};
    });
    auto blurred = BlurNetworkImageView::blurredImage(*picture);
    ASSERT_TRUE(blurred);
    double ratio =
        meanLinearLuminance(*blurred) / meanLinearLuminance(*gfx::GaussianBlur::apply(*picture, 80));
    // An exposure change of -0.8 multiplies linear light by 2^-0.8, about 0.574. The 5 percent
    // margin accepts roughly 0.546 to 0.603, and dividing by the equally blurred picture leaves
    // only the darkening to measure.
    EXPECT_NEAR(ratio, std::pow(2.0, -0.8), std::pow(2.0, -0.8) * 0.05);
}

} // namespace
} // namespace foundation
