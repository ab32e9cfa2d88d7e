#pragma once

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageMetadata.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Per-format codecs behind ImageDecoder and ImageEncoder. Decoders fill `metadata` when given.
namespace gfx::codec {

using Bytes = std::vector<std::uint8_t>;
using Data = std::span<const std::uint8_t>;

inline bool withinLimit(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    return width > 0 && height > 0 && width <= (1u << 30) && height <= (1u << 30) && width * height <= limit;
}

// Notes in the options' report that a real `width` × `height` picture was refused for its size, so the
// caller can say the image was too large rather than broken; `limit`, when given, is the pixel limit that
// refused it, if not the options' own.
inline void noteRefused(const ImageDecoder::Options& options, std::uint64_t width, std::uint64_t height,
                        std::uint64_t limit = 0) {
    if (options.report && width > 0 && height > 0) {
        options.report->refusedWidth = width;
        options.report->refusedHeight = height;
        options.report->refusedLimit = limit ? limit : options.maxPixelCount;
    }
}

// Whether a `width` × `height` buffer may be allocated; a size beyond the limit is noted.
inline bool allowedSize(const ImageDecoder::Options& options, std::uint64_t width, std::uint64_t height) {
    if (withinLimit(width, height, options.maxPixelCount))
        return true;
    noteRefused(options, width, height);
    return false;
}

// Notes in the options' report that the data ended before the picture did.
inline void noteTruncated(const ImageDecoder::Options& options) {
    if (options.report)
        options.report->truncated = true;
}

// How far a Fill target's long side may pass the box's: a 65535 × 976 picture filling a square box
// stops at four times the box across.
constexpr double kMaxFillOvershoot = 4;
// The factor (at most 1, unless `enlarge`) that brings a displayed `width` × `height` to the
// options' target; 1 without a target.
double targetFactor(double width, double height, const ImageDecoder::Options& options, bool enlarge = false);
// A `width` × `height` premultiplied BGRA picture shrunk to `targetWidth` × `targetHeight` (no larger),
// each pixel the average of the source area under it. `row` writes source row `y` into the span, asked in
// order from the top, once each, so the source is never held whole; null when it fails (returns false).
std::shared_ptr<Image> shrinkRows(int width, int height, int targetWidth, int targetHeight, bool opaque,
                                  const std::function<bool(int y, std::span<std::uint8_t> row)>& row);
// `image` (any format) shrunk to `width` × `height` pixels the same way, as premultiplied BGRA; scale
// and orientation kept.
std::shared_ptr<Image> shrink(const Image& image, int width, int height);
// Notes an allocation of `pixels` in the options' report.
inline void noteAllocation(const ImageDecoder::Options& options, std::uint64_t pixels) {
    if (options.report && pixels > options.report->peakPixelCount)
        options.report->peakPixelCount = pixels;
}

// `libpngBytes`, when given, receives the bytes libpng itself allocated (the pixels excluded).
std::shared_ptr<Image> decodePng(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata,
                                 std::size_t* libpngBytes = nullptr);
// `fast`: bands of rows filtered with "Up" and deflated at the fastest level in parallel (see
// PngBands) instead of libpng's adaptive filters and default level on one thread.
std::optional<Bytes> encodePng(const Image& upright, const ImageMetadata& metadata, bool fast = false);
// `inflatedTextBytes`, when given, receives what the compressed text chunks inflated to.
std::optional<ImageMetadata> readPngMetadata(Data data, std::size_t* inflatedTextBytes = nullptr);

std::shared_ptr<Image> decodeJpeg(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata);
class FileBlocks;
// The JPEG file read a block at a time as libjpeg asks for it, up to its end-of-image marker and never past
// the file's readable part (FileBlocks::end); `pastReadLimit`, when given, is set when the picture was
// refused for data that goes on past that part.
std::shared_ptr<Image> decodeJpegFile(FileBlocks& file, const ImageDecoder::Options& options,
                                      bool* pastReadLimit = nullptr);
std::optional<Bytes> encodeJpeg(const Image& upright, double quality, const ImageMetadata& metadata);
std::optional<ImageMetadata> readJpegMetadata(Data data);

std::shared_ptr<Image> decodeWebp(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata);
std::optional<Bytes> encodeWebp(const Image& upright, double quality, const ImageMetadata& metadata);
std::optional<ImageMetadata> readWebpMetadata(Data data);

// Every frame at the size of the part of the screen they paint, or with `firstFrameOnly` the first
// one alone, at the size of its own rectangle brought to the options' target.
std::vector<ImageDecoder::Frame> decodeGif(Data data, const ImageDecoder::Options& options,
                                           bool firstFrameOnly);

// A HEIF photo (HEIC, AVIF), decoded by the worker for outside data (HeifWorker.h): the container is read
// here first by our own reader (HeifContainer.h) and the picture planned (HeifPlan.h), so its size is known
// and checked before the worker is asked. The file's thumbnail item serves a target it covers.
std::shared_ptr<Image> decodeHeif(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata);
// The metadata of the container's EXIF item, its orientation left out: the container's own boxes say how
// a HEIF picture is turned.
std::optional<ImageMetadata> readHeifMetadata(Data data);
// The data of a HEIF file's EXIF item (a 4-byte offset, then the TIFF structure) read into `metadata`,
// its orientation left out.
void readHeifExif(Data item, ImageMetadata& metadata);

// A document that SvgDocumentCheck refuses, as it is or at the size asked, is not drawn; `refusal`, when
// given, says why.
std::shared_ptr<Image> renderSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                                 std::string* refusal = nullptr);
// The size, in points, renderSvg draws `data` at when no size is asked, after the same checks and pricing;
// nothing is drawn. Nothing when refused (`refusal` as for renderSvg).
std::optional<Size> measureSvg(Data data, const ImageDecoder::Options& options,
                               std::string* refusal = nullptr);
// Starts the workers that draw documents from outside the app ahead of a screen's first drawing, as many as
// are kept idle. Declared here with the SVG entry points so that the decode front never includes the SVG
// folder's headers.
void startSvgDrawingAhead();

// An EXIF block (starting with the TIFF header or with "Exif\0\0") read into `metadata`.
void readExif(Data exif, ImageMetadata& metadata);
// An EXIF block with the "Exif\0\0" header holding the metadata's named fields; empty when
// there is nothing to write.
Bytes makeExif(const ImageMetadata& metadata);

} // namespace gfx::codec
