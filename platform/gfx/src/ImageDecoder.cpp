/*
 * Chooses a codec by the content of the data, never by the file's name. sniff() makes that choice
 * for decoding, metadata and GIF frames alike. In decode(), PNG, WebP and GIF pictures are decoded
 * first and then brought to the asked size by toTarget(), while the JPEG and SVG codecs receive
 * the options and their result is returned as it comes. Data of an unknown type gives null, no
 * metadata or an empty list.
 */
#include <gfx/ImageDecoder.h>

#include "Codecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

namespace gfx {

namespace {

bool startsWith(std::span<const std::uint8_t> data, std::string_view prefix, std::size_t offset = 0) {
    // The length is tested first, so that short data is simply no match and is not read past its
    // end.
    return data.size() >= offset + prefix.size() &&
           std::memcmp(data.data() + offset, prefix.data(), prefix.size()) == 0;
}

} // namespace

ImageDecoder::Type ImageDecoder::sniff(std::span<const std::uint8_t> data) {
    if (startsWith(data, "\x89PNG\r\n\x1a\n"))
        return Type::Png;
    if (startsWith(data, "\xff\xd8\xff"))
        return Type::Jpeg;
    // The four bytes between the two marks hold the RIFF length, which varies from file to file.
    if (startsWith(data, "RIFF") && startsWith(data, "WEBP", 8))
        return Type::WebP;
    if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a"))
        return Type::Gif;
    // SVG is text: look for the root element in the first kilobyte (after any prolog or comments).
    std::string_view head(reinterpret_cast<const char*>(data.data()),
                          std::min<std::size_t>(data.size(), 1024));
    // Tried last, so that a binary file with this text in its first kilobyte is still known by its
    // signature.
    if (head.find("<svg") != std::string_view::npos)
        return Type::Svg;
    return Type::Unknown;
}

namespace {

// A decoded raster brought to the options' target (the formats that cannot shrink while decoding).
std::shared_ptr<Image> toTarget(std::shared_ptr<Image> image, const ImageDecoder::Options& options) {
    if (!image)
        return nullptr;
    codec::noteAllocation(options, std::uint64_t(image->pixelWidth()) * image->pixelHeight());
    const double factor = codec::targetFactor(image->pixelWidth(), image->pixelHeight(), options);
    // Pictures are only ever made smaller here.
    if (factor >= 1)
        return image;
    // A side that rounds to zero is raised to 1: 1000×1 at a factor of 0.25 becomes 250×1.
    return codec::shrink(*image, std::max(1, int(std::lround(image->pixelWidth() * factor))),
                         std::max(1, int(std::lround(image->pixelHeight() * factor))));
}

} // namespace

std::shared_ptr<Image> ImageDecoder::decode(std::span<const std::uint8_t> data, const Options& options) {
    switch (sniff(data)) {
    case Type::Png:
        return toTarget(codec::decodePng(data, options, nullptr), options);
    case Type::Jpeg:
        return codec::decodeJpeg(data, options, nullptr);
    case Type::WebP:
        return toTarget(codec::decodeWebp(data, options, nullptr), options);
    case Type::Gif: {
        // Only the first frame is used here; decodeGifFrames() passes false instead and returns
        // the whole list.
        auto frames = codec::decodeGif(data, options, true);
        return frames.empty() ? nullptr : toTarget(frames.front().image, options);
    }
    case Type::Svg:
        return codec::renderSvg(data, std::nullopt, options);
    case Type::Unknown:
        break;
    }
    return nullptr;
}

std::shared_ptr<Image> ImageDecoder::decodeFile(const std::filesystem::path& path, const Options& options) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return decode(bytes, options);
}

std::optional<ImageMetadata> ImageDecoder::readMetadata(std::span<const std::uint8_t> data) {
    switch (sniff(data)) {
    case Type::Png:
        return codec::readPngMetadata(data);
    case Type::Jpeg:
        return codec::readJpegMetadata(data);
    case Type::WebP:
        return codec::readWebpMetadata(data);
    case Type::Gif:
    case Type::Svg:
        // Empty metadata says that the type is known but nothing was read from it; nullopt is the
        // answer for an unknown type.
        return ImageMetadata{};
    case Type::Unknown:
        break;
    }
    return std::nullopt;
}

std::vector<ImageDecoder::Frame> ImageDecoder::decodeGifFrames(std::span<const std::uint8_t> data,
                                                               const Options& options) {
    if (sniff(data) != Type::Gif)
        return {};
    return codec::decodeGif(data, options, false);
}

std::shared_ptr<Image> ImageDecoder::renderSvg(std::span<const std::uint8_t> data, Size size,
                                               const Options& options) {
    // The data is not sniffed here, as the caller has already chosen SVG. decode() passes no size
    // at all.
    if (size.isEmpty())
        return nullptr;
    return codec::renderSvg(data, size, options);
}

} // namespace gfx
