#include "Codecs.h"
#include "SvgBudget.h"
#include "SvgDocumentCheck.h"
#include "SvgModelReader.h"
#include "SvgModelWriter.h"

#include <gfx/SvgDrawLog.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace gfx::codec {

namespace {

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};

using Handle = std::unique_ptr<RsvgHandle, ObjectUnref>;

// A handle made from memory has no base file, so librsvg resolves no external reference.
Handle loadHandle(Data source, std::span<const std::uint8_t> libraryInput) {
    SvgDrawLog::report({SvgDrawLog::Step::Load, source, 0, 0, libraryInput});
    GError* error = nullptr;
    std::unique_ptr<GInputStream, ObjectUnref> stream(
        g_memory_input_stream_new_from_data(libraryInput.data(), gssize(libraryInput.size()), nullptr));
    Handle handle(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
    if (error)
        g_error_free(error);
    return handle;
}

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

std::shared_ptr<Image> draw(RsvgHandle* handle, Data source, Size points, Size pixels,
                            const ImageDecoder::Options& options) {
    const double scale = options.scale > 0 ? options.scale : 1;
    const int width = int(pixels.width);
    const int height = int(pixels.height);
    SvgDrawLog::report({SvgDrawLog::Step::Draw, source, std::uint64_t(width), std::uint64_t(height)});
    noteAllocation(options, std::uint64_t(width) * height);
    Bytes canvas(std::size_t(width) * height * 4, 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(canvas.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, points.width * scale, points.height * scale};
    GError* error = nullptr;
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (error)
        g_error_free(error);
    if (!ok)
        return nullptr;
    auto image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, width, height, std::move(canvas));
    return image ? image->withScale(scale, Image::Orientation::Up) : nullptr;
}

// The app's own file: checked, then read by the SVG library as it is.
std::shared_ptr<Image> renderAppSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                                    const std::function<void(const std::string&)>& refuse) {
    const SvgDocumentCheck check(data);
    if (check.refusal()) {
        refuse(*check.refusal());
        return nullptr;
    }
    Handle handle = loadHandle(data, data);
    if (!handle)
        return nullptr;
    gdouble w = 0, h = 0;
    if (!size && !rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) {
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength width, height;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height,
                                             &hasViewBox, &viewBox);
        if (!hasViewBox)
            return nullptr;
        w = viewBox.width;
        h = viewBox.height;
    }
    const auto sizes = pixelSize(size, {w, h}, options);
    if (!sizes)
        return nullptr;
    if (auto tooCostly =
            check.refusalAt(std::uint64_t(sizes->second.width), std::uint64_t(sizes->second.height))) {
        refuse(*tooCostly);
        return nullptr;
    }
    return draw(handle.get(), data, sizes->first, sizes->second, options);
}

// A document from outside the app: read into the shape model, priced at the size asked, and written out
// afresh; the SVG library reads only what the writer wrote.
std::shared_ptr<Image> renderModelSvg(Data data, std::optional<Size> size,
                                      const ImageDecoder::Options& options,
                                      const std::function<void(const std::string&)>& refuse) {
    const auto reading = SvgModelReader::read(data);
    if (!reading.model) {
        refuse(reading.refusal);
        return nullptr;
    }
    const SvgModel& model = *reading.model;
    const auto sizes = pixelSize(size, {model.width, model.height}, options);
    if (!sizes)
        return nullptr;
    if (auto tooCostly = SvgBudget::refusalAt(model, std::uint64_t(sizes->second.width),
                                              std::uint64_t(sizes->second.height))) {
        refuse(*tooCostly);
        return nullptr;
    }
    const std::string written = SvgModelWriter::write(model);
    const std::span<const std::uint8_t> libraryInput(reinterpret_cast<const std::uint8_t*>(written.data()),
                                                     written.size());
    Handle handle = loadHandle(data, libraryInput);
    if (!handle)
        return nullptr;
    return draw(handle.get(), data, sizes->first, sizes->second, options);
}

} // namespace

std::shared_ptr<Image> renderSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                                 std::string* refusal) {
    SvgDrawLog::report({SvgDrawLog::Step::Check, data});
    const auto refuse = [&](const std::string& why) {
        if (refusal)
            *refusal = why;
    };
    return options.svgFromApp ? renderAppSvg(data, size, options, refuse)
                              : renderModelSvg(data, size, options, refuse);
}

} // namespace gfx::codec
