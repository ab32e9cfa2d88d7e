// Every decoder entry on one input: pixels, metadata, GIF frames and an SVG rendering. The pixel limit
// is kept small so that each run stays quick; the checks against declared sizes are what is exercised.
#include "PlatformFuzz.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <span>

namespace {

int decodeAll(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    gfx::ImageDecoder::Options options;
    options.maxPixelCount = 1 << 20;
    gfx::ImageDecoder::decode(bytes, options);
    gfx::ImageDecoder::readMetadata(bytes);
    gfx::ImageDecoder::decodeGifFrames(bytes, options);
    return 0;
}

} // namespace

int fuzz_png_decode(const uint8_t* data, size_t size) {
    return decodeAll(data, size);
}

int fuzz_jpeg_decode(const uint8_t* data, size_t size) {
    return decodeAll(data, size);
}

int fuzz_webp_decode(const uint8_t* data, size_t size) {
    return decodeAll(data, size);
}

int fuzz_gif_decode(const uint8_t* data, size_t size) {
    return decodeAll(data, size);
}

int fuzz_svg_decode(const uint8_t* data, size_t size) {
    decodeAll(data, size);
    // As where a vector picture is expected: the checks before the SVG library, then the library.
    gfx::ImageDecoder::Options options;
    options.maxPixelCount = 1 << 16;
    options.allowSvg = true;
    gfx::ImageDecoder::decode(std::span<const std::uint8_t>(data, size), options);
    gfx::ImageDecoder::renderSvg(std::span<const std::uint8_t>(data, size), {64, 48}, options);
    return 0;
}
