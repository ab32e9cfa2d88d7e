#pragma once

#include <gfx/ImageMetadata.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace gfx {

class Image;

// Encodes images with optional metadata. The image's orientation is applied to the pixels first,
// so the file shows what the image shows. Null on failure.
class ImageEncoder {
public:
    // How hard PNG compression works. Fast (the "Up" filter on every row, bands of rows deflated at
    // the fastest level on several threads) takes a small fraction of the time for files somewhat
    // larger; for pictures saved while the user waits.
    enum class PngCompression { Default, Fast };

    // Lossless. Straight RGBA (RGB when the image is opaque, grey for Gray8).
    static std::optional<std::vector<std::uint8_t>> png(const Image& image,
                                                        const ImageMetadata& metadata = {},
                                                        PngCompression compression = PngCompression::Default);
    // `quality` 0...1. Alpha is dropped: translucent pixels come out as if drawn over black.
    static std::optional<std::vector<std::uint8_t>> jpeg(const Image& image, double quality,
                                                         const ImageMetadata& metadata = {});
    // Lossy, `quality` 0...1; alpha is kept.
    static std::optional<std::vector<std::uint8_t>> webp(const Image& image, double quality,
                                                         const ImageMetadata& metadata = {});
};

} // namespace gfx
