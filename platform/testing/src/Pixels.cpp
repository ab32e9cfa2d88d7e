/*
 * Reads single pixels of an image at points in its unscaled units and compares them with a wanted
 * colour, channel by channel. pixelAt turns the stored premultiplied bytes into plain colour;
 * pixelNear builds on it and prints both pixels when they differ.
 */
#include <testkit/Pixels.h>

#include <gfx/Image.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testkit {

std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
    return out << "rgba(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ", " << pixel.a << ")";
}

Pixel pixelAt(const gfx::Image& image, double x, double y) {
    auto drawable = image.drawable();
    // A plain cast would turn -0.2 into 0 and pass the range check, while floor gives -1. At scale
    // 3, x = 23.5 lands on pixel 70.
    const int px = int(std::floor(x * image.scale()));
    const int py = int(std::floor(y * image.scale()));
    if (px < 0 || py < 0 || px >= drawable->pixelWidth() || py >= drawable->pixelHeight())
        throw std::out_of_range("point (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") lies outside the image");
    const std::uint8_t* p = drawable->row(py) + 4 * px;
    Pixel out;
    out.a = p[3];
    // Alpha has to be read first, as the colours are divided by it: 64 stored at alpha 128 becomes
    // 127.5, rounded to 128. Alpha 0 gives 0 instead of a division by zero.
    auto unpremultiply = [&](int v) { return out.a == 0 ? 0 : int(std::lround(v * 255.0 / out.a)); };
    out.b = unpremultiply(p[0]);
    out.g = unpremultiply(p[1]);
    out.r = unpremultiply(p[2]);
    return out;
}

// Stricter than pixelNear: colour must match even where the wanted alpha is 0.
bool near(Pixel got, Pixel want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

::testing::AssertionResult pixelNear(const gfx::Image& image, double x, double y, Pixel want, int tolerance) {
    const Pixel got = pixelAt(image, x, y);
    const bool alphaOk = std::abs(got.a - want.a) <= tolerance;
    // Colour only matters where something is visible.
    const bool colourOk =
        want.a == 0 || (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                        std::abs(got.b - want.b) <= tolerance);
    if (alphaOk && colourOk)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << got << ", wanted " << want;
}

} // namespace testkit
