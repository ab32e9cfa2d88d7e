#pragma once

#include <core/Expected.h>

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
// size actually allocated, exceeds `maxPixelCount` before allocating them. Declared lengths are checked
// against the data first, so a small file cannot make a decoder allocate much. A failure comes back as
// an error saying why ("unknown-format", "unreadable-file", "undecodable", "too-large", "empty-size"); a
// result that holds a value holds an image (never null). EXIF orientation is applied to the pixels, so
// decoded images are always oriented Up.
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

    // 64 megapixels: a full-size decode of anything larger fails ("too-large").
    static constexpr std::uint64_t defaultMaxPixelCount = 64'000'000;

    // How a decode target is met: the whole image inside it, or covering it (no cropping).
    enum class TargetFit { Fit, Fill };

    // What a decode allocated, for callers that watch memory.
    struct Report {
        // The largest pixel buffer the decode made, in pixels.
        std::uint64_t peakPixelCount{0};
        // The size the pixel limit refused, in pixels (0 × 0 when nothing was refused).
        std::uint64_t refusedWidth{0};
        std::uint64_t refusedHeight{0};
    };

    struct Options {
        double scale{1};
        std::uint64_t maxPixelCount{defaultMaxPixelCount};
        // Decodes no larger than needed: the displayed (upright) image comes back shrunk, aspect
        // kept, to fit inside or cover this many pixels; never enlarged, except SVG, which renders
        // at that size. JPEG shrinks while decoding (DCT scaling), so no full-size buffer is made;
        // the other formats shrink after decoding. The pixel limit applies to what is allocated.
        std::optional<Size> targetPixelSize{};
        TargetFit targetFit{TargetFit::Fit};
        Report* report{nullptr};
        // Whether SVG data is drawn; otherwise it fails as "unknown-format". Only callers that expect a
        // vector picture (the app's own resources, shape icons) set it, so text that merely looks like
        // SVG never reaches the SVG library from a photo, a download or a package. Where it is drawn, a
        // document that could cost much (entities, embedded data: images, references drawn many times,
        // long text or paths, or too much drawing for the size asked) fails as "undecodable", saying
        // why, before the SVG library reads it (or, for the size, draws it).
        bool allowSvg{false};
    };

    struct Frame {
        std::shared_ptr<Image> image;
        double delay{0}; // seconds
    };

    // Recognised by signature; SVG by an "<svg" element near the start.
    static Type sniff(std::span<const std::uint8_t> data);

    using Result = core::Expected<std::shared_ptr<Image>>;

    // PNG gives straight RGBA; JPEG and opaque WebP premultiplied BGRA (opaque); translucent WebP
    // straight RGBA; GIF its first frame; SVG its intrinsic size at `scale`.
    static Result decode(std::span<const std::uint8_t> data, const Options& options);
    static Result decode(std::span<const std::uint8_t> data) { return decode(data, Options{}); }
    static Result decodeFile(const std::filesystem::path& path, const Options& options);
    static Result decodeFile(const std::filesystem::path& path) { return decodeFile(path, Options{}); }

    static core::Expected<ImageMetadata> readMetadata(std::span<const std::uint8_t> data);

    // What an image file is, read from its header without decoding: the type, the displayed (upright)
    // size in pixels and, for JPEG, the EXIF metadata. Only the header and the last few bytes are read
    // (never more than a small bounded amount), so this is cheap enough to run over a whole photo
    // library. PNG, JPEG, WebP and GIF only; a file whose header does not parse or whose end is missing
    // (a truncated copy) fails.
    struct Probe {
        Type type{Type::Unknown};
        Size pixelSize;
        ImageMetadata metadata;
    };
    static core::Expected<Probe> probeFile(const std::filesystem::path& path);

    // Every frame of a GIF composed onto the logical screen (disposal modes applied), as
    // premultiplied BGRA images of the screen size; at least one.
    static core::Expected<std::vector<Frame>> decodeGifFrames(std::span<const std::uint8_t> data,
                                                              const Options& options);

    // Renders an SVG document scaled to fit `size` points at `scale`. External references (files,
    // URLs) are never loaded; the document is checked as for `allowSvg` first.
    static Result renderSvg(std::span<const std::uint8_t> data, Size size, const Options& options);
};

} // namespace gfx
