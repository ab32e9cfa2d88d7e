#pragma once

#include <gfx/ImageMetadata.h>
#include <gfx/Size.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace gfx {

class Image;

// Decodes PNG, JPEG, WebP, GIF and SVG data. Every decoder refuses images whose pixel count, at the
// size actually allocated, exceeds `maxPixelCount` before allocating them, and returns null on any
// failure. Declared lengths are checked against the data first, so a small file cannot make a
// decoder allocate much. EXIF
// orientation is applied to the pixels, so decoded images are always oriented Up.
class ImageDecoder {
public:
    enum class Type {
        Unknown,
        Png,
        Jpeg,
        WebP,
        Gif,
        Svg,
    };

    // 64 megapixels: a full-size decode of anything larger fails (null).
    static constexpr std::uint64_t defaultMaxPixelCount = 64'000'000;

    struct Options {
        double scale{1};
        std::uint64_t maxPixelCount{defaultMaxPixelCount};
    };

    struct Frame {
        std::shared_ptr<Image> image;
        double delay{0}; // seconds
    };

    // Recognised by signature; SVG by an "<svg" element near the start.
    static Type sniff(std::span<const std::uint8_t> data);

    // PNG gives straight RGBA; JPEG and opaque WebP premultiplied BGRA (opaque); translucent WebP
    // straight RGBA; GIF its first frame; SVG its intrinsic size at `scale`.
    static std::shared_ptr<Image> decode(std::span<const std::uint8_t> data, const Options& options);
    static std::shared_ptr<Image> decode(std::span<const std::uint8_t> data) {
        return decode(data, Options{});
    }
    static std::shared_ptr<Image> decodeFile(const std::filesystem::path& path, const Options& options);
    static std::shared_ptr<Image> decodeFile(const std::filesystem::path& path) {
        return decodeFile(path, Options{});
    }

    static std::optional<ImageMetadata> readMetadata(std::span<const std::uint8_t> data);

    // Every frame of a GIF composed onto the logical screen (disposal modes applied), as
    // premultiplied BGRA images of the screen size.
    static std::vector<Frame> decodeGifFrames(std::span<const std::uint8_t> data, const Options& options);

    // Renders an SVG document scaled to fit `size` points at `scale`. External references (files,
    // URLs) are never loaded.
    static std::shared_ptr<Image> renderSvg(std::span<const std::uint8_t> data, Size size,
                                            const Options& options);
};

} // namespace gfx
