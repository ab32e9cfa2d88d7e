// The image helpers on images large enough that their rows are split over threads, against the
// per-pixel rules on random input, and the helpers called from several threads at once.
#include <cutout/MetalHandler.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace cutout {

namespace {

// Enough pixels for more than one thread.
constexpr int kWidth = 733, kHeight = 751;

// Random premultiplied pixels: soft-edged opaque blobs over noise, some fully transparent.
std::shared_ptr<const gfx::Image> randomPremultiplied(std::uint32_t seed) {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        const auto x = int((i / 4) % kWidth), y = int((i / 4) / kWidth);
        const bool blob = ((x / 40) + (y / 50)) % 3 == 0;
        const std::uint8_t alpha = blob ? 255 : (state >> 29) == 0 ? 0 : std::uint8_t(state >> 24);
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = std::uint8_t(((state >> (8 * c)) & 0xFF) * alpha / 255);
        pixels[i + 3] = alpha;
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, kWidth, kHeight, std::move(pixels));
}

// Each byte the minimum over the probe's 0 cells, cell (i, j) over pixel (x + j - n / 2, y + i - n / 2);
// outside the image counts as 0, no cell leaves 255.
std::vector<std::uint8_t> referenceErosion(const gfx::Image& image, int size) {
    const int n = size | 1;
    const auto probe = MetalHandler::erosionProbe(size);
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (probe[std::size_t(i) * n + j] == 0)
                cells.emplace_back(i - n / 2, j - n / 2);
    const int width = image.pixelWidth(), height = image.pixelHeight();
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* target = &out[(std::size_t(y) * width + x) * 4];
            for (const auto& [dy, dx] : cells) {
                const int sx = x + dx, sy = y + dy;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) {
                    std::fill(target, target + 4, 0);
                    break;
                }
                const std::uint8_t* sample = image.row(sy) + sx * 4;
                for (int c = 0; c < 4; ++c)
                    target[c] = std::min(target[c], sample[c]);
            }
        }
    return out;
}

// Colour × 255 / alpha rounded, capped at 255, alpha 255; all 0 where alpha is 0.
std::vector<std::uint8_t> referenceUnpremultiply(const gfx::Image& image) {
    std::vector<std::uint8_t> out(image.pixels().begin(), image.pixels().end());
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const unsigned alpha = out[i + 3];
        for (int c = 0; c < 3; ++c)
            out[i + c] =
                alpha == 0 ? 0 : std::uint8_t(std::min(255u, (out[i + c] * 255u + alpha / 2) / alpha));
        out[i + 3] = alpha == 0 ? 0 : 255;
    }
    return out;
}

std::vector<std::uint8_t> bytesOf(const gfx::Image& image) {
    return {image.pixels().begin(), image.pixels().end()};
}

} // namespace

TEST(MetalHandlerThreaded, ErosionOfALargeRandomImageMatchesTheProbeRule) {
    const auto image = randomPremultiplied(2024);
    for (int size : {3, 10}) {
        const auto eroded = MetalHandler::shared().erode(image, size);
        ASSERT_TRUE(eroded);
        EXPECT_EQ(bytesOf(*eroded), referenceErosion(*image, size)) << "size " << size;
    }
}

TEST(MetalHandlerThreaded, UnpremultiplyOfALargeRandomImageMatchesTheRule) {
    const auto image = randomPremultiplied(77);
    const auto result = MetalHandler::shared().unpremultiply(image);
    ASSERT_TRUE(result);
    EXPECT_EQ(bytesOf(*result), referenceUnpremultiply(*image));
}

TEST(MetalHandlerThreaded, CallsFromSeveralThreadsAtOnceGiveTheSameResults) {
    const auto image = randomPremultiplied(5);
    const auto eroded = bytesOf(*MetalHandler::shared().erode(image, 8));
    const auto straight = bytesOf(*MetalHandler::shared().unpremultiply(image));
    std::vector<std::vector<std::uint8_t>> erodedBy(3), straightBy(3);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                erodedBy[t] = bytesOf(*MetalHandler::shared().erode(image, 8));
                straightBy[t] = bytesOf(*MetalHandler::shared().unpremultiply(image));
            });
    }
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(erodedBy[t], eroded) << "thread " << t;
        EXPECT_EQ(straightBy[t], straight) << "thread " << t;
    }
}

} // namespace cutout
