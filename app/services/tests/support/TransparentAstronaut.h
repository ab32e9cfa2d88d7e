/*
 * Builds a large photo with transparency from a sample image on disk, for tests that need real
 * picture content. The source is converted to RGBA8, its colours are resampled row by row into a
 * square buffer, and alpha is set separately from an ellipse test, so the edge is hard and the
 * source's own alpha is ignored.
 */
#pragma once

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace aiservices::testsupport {

// The photo of python3-skimage's sample data.
inline const std::filesystem::path kAstronautPath =
    "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// The astronaut photo scaled (bilinear) to `side` × `side`, transparent outside the inscribed ellipse:
// a transparent photo whose PNG is well over 1 MiB at 1024. Null when the sample is missing.
inline std::shared_ptr<gfx::Image> transparentAstronaut(int side = 1024) {
    auto decoded = gfx::ImageDecoder::decodeFile(kAstronautPath);
    if (!decoded)
        return nullptr;
    auto source = decoded.value()->converted(gfx::Image::Format::RGBA8);
    if (!source)
        return nullptr;
    const int width = source->pixelWidth();
    const int height = source->pixelHeight();
    const auto pixels = source->pixels();
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(side) * side * 4);
    const double half = side / 2.0;
    for (int y = 0; y < side; ++y) {
        // Maps pixel centres, not corners. With height 512 and side 1024, row 1 gives 1.5 * 0.5 -
        // 0.5 = 0.25, a quarter of the way from row 0 to row 1; row 0 gives -0.25 and is clamped
        // to 0.
        double sy = std::clamp((y + 0.5) * height / side - 0.5, 0.0, height - 1.0);
        int y0 = static_cast<int>(sy);
        // On the last source row there is no row below, so it is blended with itself.
        int y1 = std::min(y0 + 1, height - 1);
        double fy = sy - y0;
        for (int x = 0; x < side; ++x) {
            double sx = std::clamp((x + 0.5) * width / side - 0.5, 0.0, width - 1.0);
            int x0 = static_cast<int>(sx);
            int x1 = std::min(x0 + 1, width - 1);
            double fx = sx - x0;
            auto* out = &scaled[(static_cast<std::size_t>(y) * side + x) * 4];
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int px, int py) {
                    return pixels[(static_cast<std::size_t>(py) * width + px) * 4 + c];
                };
                double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
                double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
                out[c] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
            double dx = (x + 0.5 - half) / half;
            // The vertical radius is nine tenths of the horizontal one: at side 1024 it is 460.8,
            // which leaves rows 0 to 50 wholly transparent.
            double dy = (y + 0.5 - half) / (half * 0.9);
            out[3] = dx * dx + dy * dy <= 1.0 ? 255 : 0;
        }
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, side, side, std::move(scaled));
}

} // namespace aiservices::testsupport
