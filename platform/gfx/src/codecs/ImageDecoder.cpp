/*
 * Recognises a picture's format from its bytes, hands it to the codec for that format and returns
 * an image, metadata or a worded error. Type detection comes first on nearly all paths, and its
 * answer also names the format in the error. Codecs tell why they refused through the report that
 * the options point to, which is read once they come back empty. Files take one of two routes:
 * JPEG is decoded while it is read, and the other formats are loaded whole and decoded from
 * memory.
 */
#include <gfx/ImageDecoder.h>

#include "Codecs.h"
#include "FileBlocks.h"
#include "HeifContainer.h"

#include <core/DispatchQueue.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace gfx {

namespace {

// The size test comes first, so memcmp never reads past short or empty data. A prefix given as a
// plain literal ends at its first zero byte, so a signature that contains one needs an explicit
// length.
bool startsWith(std::span<const std::uint8_t> data, std::string_view prefix, std::size_t offset = 0) {
    return data.size() >= offset + prefix.size() &&
           std::memcmp(data.data() + offset, prefix.data(), prefix.size()) == 0;
}

const char* typeName(ImageDecoder::Type type) {
    switch (type) {
    case ImageDecoder::Type::Png:
        return "PNG";
    case ImageDecoder::Type::Jpeg:
        return "JPEG";
    case ImageDecoder::Type::WebP:
        return "WebP";
    case ImageDecoder::Type::Gif:
        return "GIF";
    case ImageDecoder::Type::Heic:
        return "HEIC";
    case ImageDecoder::Type::Avif:
        return "AVIF";
    case ImageDecoder::Type::Svg:
        return "SVG";
    case ImageDecoder::Type::Unknown:
        break;
    }
    return "image";
}

core::Unexpected<core::Error> unknownFormat() {
    return core::failure("unknown-format", "the data is not PNG, JPEG, WebP, GIF, HEIC, AVIF or SVG");
}

core::Unexpected<core::Error> undecodable(ImageDecoder::Type type) {
    return core::failure("undecodable", std::string("the ") + typeName(type) + " data does not decode");
}

// Words a refusal for size from the width and height the codec left in the report. It is meant for
// a report whose refusedWidth is set.
core::Unexpected<core::Error> tooLarge(ImageDecoder::Type type, const ImageDecoder::Report& report,
                                       std::uint64_t optionsLimit) {
    // A zero refusedLimit means the codec named no limit of its own, so the message quotes the one
    // from the options.
    const std::uint64_t limit = report.refusedLimit ? report.refusedLimit : optionsLimit;
    const std::string size =
        std::to_string(report.refusedWidth) + " × " + std::to_string(report.refusedHeight);
    // Within the pixel limit, the size was refused for what decoding it would hold (a progressive
    // JPEG's coefficients).
    const std::string beyond = report.refusedWidth * report.refusedHeight > limit
                                   ? "beyond the limit of " + std::to_string(limit) + " pixels"
                                   : "more than its decoder may hold in memory";
    return core::failure("too-large", std::string("the ") + typeName(type) + " image is too large: " + size +
                                          " pixels, " + beyond);
}

core::Unexpected<core::Error> truncated(ImageDecoder::Type type) {
    return core::failure("truncated",
                         std::string("the ") + typeName(type) + " data ends before the picture does");
}

core::Unexpected<core::Error> overScanBudget(const ImageDecoder::Report& report) {
    return core::failure("too-large", "the JPEG image is too costly to decode: scan " +
                                          std::to_string(report.refusedScan) +
                                          " goes past the budget of its progressive scans");
}

// The options with a report to read the refusal from, the caller's own when it gave one.
struct ReportedOptions {
    // Used when the caller gave no report, so codecs and failure() have one in either case.
    ImageDecoder::Report local;
    ImageDecoder::Options options;

    // Works on a copy of the options, so the caller's own keep their null report pointer.
    explicit ReportedOptions(const ImageDecoder::Options& given) : options(given) {
        if (!options.report)
            options.report = &local;
    }
    // A copy would carry a report pointer into the first object's local, which dangles once that
    // object is gone.
    ReportedOptions(const ReportedOptions&) = delete;
    ReportedOptions& operator=(const ReportedOptions&) = delete;

    // Picks the error after a codec returned nothing, from the most specific cause to the least:
    // size, scan budget, truncation, the codec's own words, then a general message. A report with
    // both a refused size and a refusal text therefore gives "too-large". Call it only after the
    // codec has run, as the report is filled by then.
    core::Unexpected<core::Error> failure(ImageDecoder::Type type) const {
        if (options.report->refusedWidth > 0)
            return tooLarge(type, *options.report, options.maxPixelCount);
        if (options.report->refusedScan > 0)
            return overScanBudget(*options.report);
        // Truncation is named as the cause only if the caller asked for a complete picture;
        // otherwise the later reasons apply.
        if (options.report->truncated && options.requireComplete)
            return truncated(type);
        if (!options.report->refusal.empty())
            return core::failure("undecodable",
                                 std::string("the ") + typeName(type) + " data " + options.report->refusal);
        return undecodable(type);
    }
};

} // namespace

// Tests the binary signatures before searching for SVG text, so a JPEG with "<svg" in its early
// metadata is still a JPEG. A match says what the data claims to be, not that it decodes.
ImageDecoder::Type ImageDecoder::sniff(std::span<const std::uint8_t> data) {
    if (startsWith(data, "\x89PNG\r\n\x1a\n"))
        return Type::Png;
    if (startsWith(data, "\xff\xd8\xff"))
        return Type::Jpeg;
    // Bytes 4 to 7 hold the RIFF chunk's size, which varies, so they are skipped. "RIFF" alone
    // would also match other contents, such as WAVE sound.
    if (startsWith(data, "RIFF") && startsWith(data, "WEBP", 8))
        return Type::WebP;
    if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a"))
        return Type::Gif;
    bool avif = false;
    // One test covers both HEIF types, and the flag it fills tells AVIF from HEIC.
    if (codec::HeifContainer::sniff(data, &avif))
        return avif ? Type::Avif : Type::Heic;
    // SVG is text: look for the root element in the first kilobyte (after any prolog or comments).
    std::string_view head(reinterpret_cast<const char*>(data.data()),
                          std::min<std::size_t>(data.size(), 1024));
    // All four characters must lie within the first 1024 bytes, so the element is found if it
    // starts at offset 1020 or before.
    if (head.find("<svg") != std::string_view::npos)
        return Type::Svg;
    return Type::Unknown;
}

namespace {

// A decoded raster brought to the options' target (the formats that cannot shrink while decoding).
std::shared_ptr<Image> toTarget(std::shared_ptr<Image> image, const ImageDecoder::Options& options) {
    // A failed decode passes through as null, for the caller to turn into an error.
    if (!image)
        return nullptr;
    codec::noteAllocation(options, std::uint64_t(image->pixelWidth()) * image->pixelHeight());
    const double factor = codec::targetFactor(image->pixelWidth(), image->pixelHeight(), options);
    // Never enlarges: a picture already within the target is returned as it is, without a copy.
    if (factor >= 1)
        return image;
    // Rounding could bring a thin picture to nothing: 3000 × 2 at a factor of 0.1 gives 300 × 0,
    // which the floor of 1 makes 300 × 1.
    return codec::shrink(*image, std::max(1, int(std::lround(image->pixelWidth() * factor))),
                         std::max(1, int(std::lround(image->pixelHeight() * factor))));
}

// The first bytes of a file read, enough to know its type.
constexpr std::size_t kSniffBytes = 4096;

} // namespace

// Decodes data held in memory, by the type its bytes show. PNG and WebP are brought to the target
// size afterwards by toTarget; the other codecs get the target through the options, and their
// result is used as it comes.
ImageDecoder::Result ImageDecoder::decode(std::span<const std::uint8_t> data, const Options& given) {
    // Must live until the end of the call, since the options may point to the report inside it and
    // failure() reads that report after the codec returns.
    const ReportedOptions reported(given);
    const Options& options = reported.options;
    std::shared_ptr<Image> image;
    std::string svgRefusal;
    Type type = sniff(data);
    switch (type) {
    case Type::Png:
        image = toTarget(codec::decodePng(data, options, nullptr), options);
        break;
    case Type::Jpeg:
        image = codec::decodeJpeg(data, options, nullptr);
        break;
    case Type::WebP:
        image = toTarget(codec::decodeWebp(data, options, nullptr), options);
        break;
    case Type::Heic:
    case Type::Avif:
        image = codec::decodeHeif(data, options, nullptr);
        break;
    case Type::Gif: {
        // The first frame comes at the target size.
        auto frames = codec::decodeGif(data, options, true);
        // An empty list leaves image null, which becomes an error below.
        if (!frames.empty())
            image = frames.front().image;
        break;
    }
    case Type::Svg:
        // SVG needs the caller's consent. Without it the data gets the same error code as an
        // unrecognised format, so callers testing that code treat both alike.
        if (!options.allowSvg)
            return core::failure("unknown-format",
                                 "the data looks like SVG, which is read only where a vector "
                                 "picture is expected");
        image = codec::renderSvg(data, std::nullopt, options, &svgRefusal);
        break;
    case Type::Unknown:
        return unknownFormat();
    }
    // Tested before the image, so a refusal from the SVG renderer decides the result and its own
    // words reach the caller.
    if (!svgRefusal.empty())
        return core::failure("undecodable", "the SVG document is refused: " + svgRefusal);
    if (!image)
        return reported.failure(type);
    return image;
}

// Reads a first block to learn the type, then takes the JPEG route or the whole-file one. The
// limit on bytes grows with the pixel limit in the options, so a caller that accepts larger
// pictures also accepts larger files.
ImageDecoder::Result ImageDecoder::decodeFile(const std::filesystem::path& path, const Options& options) {
    auto unreadable = [&] {
        return core::failure("unreadable-file", "the file " + path.string() + " cannot be read");
    };
    codec::FileBlocks file(path);
    if (!file.isOpen())
        return unreadable();
    const std::uint64_t size = file.size();
    constexpr std::uint64_t kLargestPixelCount = std::uint64_t(1) << 40; // keeps the product in range
    // The pixel limit is capped before the multiplication; a caller's limit near the top of the
    // 64-bit range could otherwise wrap round to a much smaller one.
    const std::uint64_t limit = std::min(options.maxPixelCount, kLargestPixelCount) * kMaxFileBytesPerPixel;
    std::vector<std::uint8_t> bytes;
    // A file shorter than the block is asked for its own length: 100 bytes for a file of 100.
    if (!file.read(0, std::size_t(std::min<std::uint64_t>(size, kSniffBytes)), bytes))
        return unreadable();
    if (sniff(bytes) == Type::Jpeg) {
        // Read as libjpeg asks for it, up to the end-of-image marker and no further than the limit: what
        // follows the marker (a phone's video, a maker's trailer) is never read, whatever its size, so
        // the limit holds for the JPEG data alone; and what comes before it is never held whole.
        file.limitTo(limit);
        const ReportedOptions reported(options);
        bool pastReadLimit = false;
        if (auto image = codec::decodeJpegFile(file, reported.options, &pastReadLimit))
            return image;
        // Comes before the report is consulted, as a decode stopped by the read limit would
        // otherwise be described as damaged or undecodable data.
        if (pastReadLimit)
            return core::failure("too-large-file", "the JPEG data of the file " + path.string() +
                                                       " goes on past the limit of " + std::to_string(limit) +
                                                       " bytes for a picture");
        return reported.failure(Type::Jpeg);
    }
    // The size is judged before the whole file is read, so an oversized file costs no more than
    // its first block.
    if (size > limit)
        return core::failure("too-large-file", "the file " + path.string() + " holds " +
                                                   std::to_string(size) + " bytes, beyond the limit of " +
                                                   std::to_string(limit) + " bytes for a picture");
    // Starts again from offset 0, as decode needs the data in one piece. A count that differs from
    // the size taken earlier is an error, so a partial file is not decoded.
    if (!file.read(0, std::size_t(size), bytes) || bytes.size() != size)
        return unreadable();
    return decode(bytes, options);
}

// Takes no options and so has no report: a codec that finds nothing readable gives the general
// "undecodable" error, without a finer reason.
core::Expected<ImageMetadata> ImageDecoder::readMetadata(std::span<const std::uint8_t> data) {
    std::optional<ImageMetadata> metadata;
    Type type = sniff(data);
    switch (type) {
    case Type::Png:
        metadata = codec::readPngMetadata(data);
        break;
    case Type::Jpeg:
        metadata = codec::readJpegMetadata(data);
        break;
    case Type::WebP:
        metadata = codec::readWebpMetadata(data);
        break;
    case Type::Heic:
    case Type::Avif:
        metadata = codec::readHeifMetadata(data);
        break;
    // These succeed with empty metadata on the strength of their type alone; the rest of the data
    // is not looked at.
    case Type::Gif:
    case Type::Svg:
        return ImageMetadata{};
    case Type::Unknown:
        return unknownFormat();
    }
    if (!metadata)
        return undecodable(type);
    return *std::move(metadata);
}

core::Expected<std::vector<ImageDecoder::Frame>>
ImageDecoder::decodeGifFrames(std::span<const std::uint8_t> data, const Options& options) {
    // Other formats are turned away here, even those decode would accept, so the errors below can
    // name GIF.
    if (sniff(data) != Type::Gif)
        return core::failure("unknown-format", "the data is not a GIF");
    const ReportedOptions reported(options);
    // The last argument is true in decode, which uses the first frame alone, and false here, where
    // the whole list is returned.
    auto frames = codec::decodeGif(data, reported.options, false);
    if (frames.empty())
        return reported.failure(Type::Gif);
    return frames;
}

// Draws at the size the caller gives, where decode passes none. It neither sniffs the data nor
// looks at allowSvg itself, so a document whose root element starts after the first kilobyte still
// reaches the renderer.
ImageDecoder::Result ImageDecoder::renderSvg(std::span<const std::uint8_t> data, Size size,
                                             const Options& options) {
    if (size.isEmpty())
        return core::failure("empty-size", "an SVG document cannot be drawn at an empty size");
    const ReportedOptions reported(options);
    std::string refusal;
    if (auto image = codec::renderSvg(data, size, reported.options, &refusal))
        return image;
    // The renderer's own words come first; the report is the fallback when it gave none.
    if (!refusal.empty())
        return core::failure("undecodable", "the SVG document is refused: " + refusal);
    return reported.failure(Type::Svg);
}

// Measures without returning a picture. The type and the caller's consent are checked in that
// order, and both fail with the code "unknown-format", so the message is what tells them apart.
core::Expected<Size> ImageDecoder::svgSize(std::span<const std::uint8_t> data, const Options& options) {
    if (sniff(data) != Type::Svg)
        return core::failure("unknown-format", "the data is not SVG");
    if (!options.allowSvg)
        return core::failure(
            "unknown-format",
            "the data looks like SVG, which is read only where a vector picture is expected");
    const ReportedOptions reported(options);
    std::string refusal;
    // A measured size is returned as it is, even if the measuring also left a refusal text.
    if (auto size = codec::measureSvg(data, reported.options, &refusal))
        return *size;
    if (!refusal.empty())
        return core::failure("undecodable", "the SVG document is refused: " + refusal);
    return reported.failure(Type::Svg);
}

// Hands the work to a global queue. The lambda captures nothing, so no object has to outlive it,
// and no result or failure is passed back to the caller.
void ImageDecoder::prepareSvgDrawing() {
    core::DispatchQueue::global().async([] { codec::startSvgDrawingAhead(); });
}

} // namespace gfx
