#include "Codecs.h"
#include "SvgBudget.h"
#include "SvgDocumentCheck.h"
#include "SvgDrawWall.h"
#include "SvgModelReader.h"
#include "SvgModelWriter.h"
#include "SvgPainter.h"

#include <gfx/SvgDrawLog.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

namespace gfx::codec {

namespace {

// The pixel size a document of `intrinsic` points is drawn at: `size` when asked, else its own size brought
// to the options' target. Nothing when that size is refused.
std::optional<std::pair<Size, Size>> pixelSize(std::optional<Size> size, Size intrinsic,
                                               const ImageDecoder::Options& options) {
    const double scale = options.scale > 0 ? options.scale : 1;
    Size points;
    if (size) {
        points = *size;
    } else {
        // A decode target renders the picture at the target's size, larger or smaller.
        const double factor = targetFactor(intrinsic.width * scale, intrinsic.height * scale, options, true);
        points = {intrinsic.width * factor, intrinsic.height * factor};
    }
    // A side is refused while still a double: not finite, not positive, or longer than the pixel limit
    // allows (converting a larger value to an integer would be undefined).
    const double longestSide = double(std::min<std::uint64_t>(options.maxPixelCount, std::uint64_t(1) << 30));
    auto sane = [&](double side) { return std::isfinite(side) && side > 0 && side <= longestSide; };
    const double pw = std::ceil(points.width * scale - 1e-9);
    const double ph = std::ceil(points.height * scale - 1e-9);
    if (!sane(pw) || !sane(ph) || pw * 4 > double(std::numeric_limits<int>::max()) ||
        !allowedSize(options, std::uint64_t(pw), std::uint64_t(ph)))
        return std::nullopt;
    return std::pair{points, Size{pw, ph}};
}

// The app's own document, drawn in this process.
std::shared_ptr<Image> draw(const SvgPainter& painter, Data source, Size points, Size pixels,
                            const ImageDecoder::Options& options) {
    const double scale = options.scale > 0 ? options.scale : 1;
    const int width = int(pixels.width);
    const int height = int(pixels.height);
    SvgDrawLog::report({SvgDrawLog::Step::Draw, source, std::uint64_t(width), std::uint64_t(height)});
    noteAllocation(options, std::uint64_t(width) * height);
    Bytes canvas(std::size_t(width) * height * 4, 0);
    if (!painter.paint(width, height, points.width * scale, points.height * scale, canvas))
        return nullptr;
    auto image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, width, height, std::move(canvas));
    return image ? image->withScale(scale, Image::Orientation::Up) : nullptr;
}

// Why a drawing in the worker was refused, in the words of the budget's refusals.
std::string wallRefusal(SvgDrawWall::Outcome outcome, int width, int height) {
    const std::string drawn =
        "drawn at " + std::to_string(width) + " × " + std::to_string(height) + " pixels, ";
    switch (outcome) {
    case SvgDrawWall::Outcome::TookTooLong:
        return drawn + "it took too long";
    case SvgDrawWall::Outcome::NeededTooMuchMemory:
        return drawn + "it needed too much memory";
    default:
        return drawn + "its drawing ended unexpectedly";
    }
}

// The picture the worker drew: a large one's pages become the image's, sealed against writing and without a
// copy; a small one, in the area the next drawing writes over, is copied. Null when it cannot be taken.
std::shared_ptr<Image> takePicture(const sandbox::Output& picture, int width, int height) {
    if (const auto pages = picture.takePages())
        return Image::fromShared(Image::Format::BGRA8Premultiplied, width, height, pages, pages->bytes());
    // Every byte is read over the buffer: it needs no clearing.
    bool readAll = false;
    auto image = Image::fromWriter(Image::Format::BGRA8Premultiplied, width, height,
                                   [&](std::span<std::uint8_t> pixels) { readAll = picture.read(pixels); });
    return readAll ? image : nullptr;
}

// A document from outside the app, as the shape model wrote it, drawn in the worker.
std::shared_ptr<Image> drawBehindWall(std::span<const std::uint8_t> written, Data source, Size points,
                                      Size pixels, const ImageDecoder::Options& options,
                                      const std::function<void(const std::string&)>& refuse) {
    const double scale = options.scale > 0 ? options.scale : 1;
    const int width = int(pixels.width);
    const int height = int(pixels.height);
    SvgDrawLog::report({SvgDrawLog::Step::Draw, source, std::uint64_t(width), std::uint64_t(height)});
    noteAllocation(options, std::uint64_t(width) * height);
    std::shared_ptr<Image> image;
    const auto result = SvgDrawWall::draw(written, width, height, points.width * scale, points.height * scale,
                                          [&](const sandbox::Output& picture) {
                                              image = takePicture(picture, width, height);
                                              return image != nullptr;
                                          });
    if (!result.outcome) {
        refuse("the drawing program is missing");
        return nullptr;
    }
    switch (*result.outcome) {
    case SvgDrawWall::Outcome::Done:
        return image ? image->withScale(scale, Image::Orientation::Up) : nullptr;
    case SvgDrawWall::Outcome::NotDone:
        return nullptr;
    default:
        refuse(wallRefusal(*result.outcome, width, height));
        return nullptr;
    }
}

// The sizes the app's own file is drawn at, once checked and read by the SVG library; nothing when refused.
std::optional<std::pair<Size, Size>> appSizes(const SvgDocumentCheck& check, const SvgPainter& painter,
                                              std::optional<Size> size, const ImageDecoder::Options& options,
                                              const std::function<void(const std::string&)>& refuse) {
    if (!painter.loaded())
        return std::nullopt;
    double w = 0, h = 0;
    if (!size) {
        const auto intrinsic = painter.intrinsicSize();
        if (!intrinsic)
            return std::nullopt;
        std::tie(w, h) = *intrinsic;
    }
    const auto sizes = pixelSize(size, {w, h}, options);
    if (!sizes)
        return std::nullopt;
    if (auto tooCostly =
            check.refusalAt(std::uint64_t(sizes->second.width), std::uint64_t(sizes->second.height))) {
        refuse(*tooCostly);
        return std::nullopt;
    }
    return sizes;
}

// The app's own file: checked, then read by the SVG library as it is; drawn unless only its size is asked.
std::optional<Size> renderAppSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                                 const std::function<void(const std::string&)>& refuse,
                                 std::shared_ptr<Image>* drawn) {
    const SvgDocumentCheck check(data);
    if (check.refusal()) {
        refuse(*check.refusal());
        return std::nullopt;
    }
    SvgDrawLog::report({SvgDrawLog::Step::Load, data, 0, 0, data});
    const SvgPainter painter(data);
    const auto sizes = appSizes(check, painter, size, options, refuse);
    if (!sizes)
        return std::nullopt;
    if (drawn)
        *drawn = draw(painter, data, sizes->first, sizes->second, options);
    return sizes->second;
}

// A document from outside the app: read into the shape model, priced at the size asked, and written out
// afresh; the SVG library reads only what the writer wrote, in the worker. Only its size asked,
// nothing is written or drawn.
std::optional<Size> renderModelSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                                   const std::function<void(const std::string&)>& refuse,
                                   std::shared_ptr<Image>* drawn) {
    const auto reading = SvgModelReader::read(data);
    if (!reading.model) {
        refuse(reading.refusal);
        return std::nullopt;
    }
    const SvgModel& model = *reading.model;
    const auto sizes = pixelSize(size, {model.width, model.height}, options);
    if (!sizes)
        return std::nullopt;
    if (auto tooCostly = SvgBudget::refusalAt(model, std::uint64_t(sizes->second.width),
                                              std::uint64_t(sizes->second.height))) {
        refuse(*tooCostly);
        return std::nullopt;
    }
    if (!drawn)
        return sizes->second;
    const std::string written = SvgModelWriter::write(model);
    const std::span<const std::uint8_t> libraryInput(reinterpret_cast<const std::uint8_t*>(written.data()),
                                                     written.size());
    SvgDrawLog::report({SvgDrawLog::Step::Load, data, 0, 0, libraryInput});
    *drawn = drawBehindWall(libraryInput, data, sizes->first, sizes->second, options, refuse);
    return sizes->second;
}

// Reads, checks and prices `data` at `size` (its own size when none) and, with `drawn`, draws it there.
std::optional<Size> readSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                            std::string* refusal, std::shared_ptr<Image>* drawn) {
    SvgDrawLog::report({SvgDrawLog::Step::Check, data});
    const auto refuse = [&](const std::string& why) {
        if (refusal)
            *refusal = why;
    };
    return options.svgFromApp ? renderAppSvg(data, size, options, refuse, drawn)
                              : renderModelSvg(data, size, options, refuse, drawn);
}

} // namespace

std::shared_ptr<Image> renderSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                                 std::string* refusal) {
    std::shared_ptr<Image> drawn;
    readSvg(data, size, options, refusal, &drawn);
    return drawn;
}

std::optional<Size> measureSvg(Data data, const ImageDecoder::Options& options, std::string* refusal) {
    const auto pixels = readSvg(data, std::nullopt, options, refusal, nullptr);
    if (!pixels)
        return std::nullopt;
    const double scale = options.scale > 0 ? options.scale : 1;
    return Size{pixels->width / scale, pixels->height / scale};
}

void startSvgDrawingAhead() {
    // As many as are kept idle: a menu draws its icons two at a time.
    for (std::size_t started = 0; started < SvgDrawWall::kIdleProcesses && SvgDrawWall::startAhead() != 0;
         ++started) {
    }
}

} // namespace gfx::codec
