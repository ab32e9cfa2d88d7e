#include "Codecs.h"
#include "SvgDocumentCheck.h"

#include <gfx/SvgDrawLog.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx::codec {

namespace {

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};

} // namespace

std::shared_ptr<Image> renderSvg(Data data, std::optional<Size> size, const ImageDecoder::Options& options,
                                 std::string* refusal) {
    // The SVG library reads only what the check lets through, and draws it only at a size it affords.
    SvgDrawLog::report({SvgDrawLog::Step::Check, data});
    const SvgDocumentCheck check(data);
    auto refuse = [&](const std::string& why) -> std::shared_ptr<Image> {
        if (refusal)
            *refusal = why;
        return nullptr;
    };
    if (check.refusal())
        return refuse(*check.refusal());
    // A handle made from memory has no base file, so librsvg resolves no external reference.
    GError* error = nullptr;
    std::unique_ptr<GInputStream, ObjectUnref> stream(
        g_memory_input_stream_new_from_data(data.data(), gssize(data.size()), nullptr));
    std::unique_ptr<RsvgHandle, ObjectUnref> handle(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
    if (!handle) {
        if (error)
            g_error_free(error);
        return nullptr;
    }
    const double scale = options.scale > 0 ? options.scale : 1;
    Size points;
    if (size) {
        points = *size;
    } else {
        gdouble w = 0, h = 0;
        if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) {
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
        points = {w, h};
        // A decode target renders the picture at the target's size, larger or smaller.
        const double factor = targetFactor(w * scale, h * scale, options, true);
        points = {w * factor, h * factor};
    }
    // A side is refused while still a double: not finite, not positive, or longer than the pixel limit
    // allows (converting a larger value to an integer would be undefined).
    const double longestSide = double(std::min<std::uint64_t>(options.maxPixelCount, std::uint64_t(1) << 30));
    auto sane = [&](double side) { return std::isfinite(side) && side > 0 && side <= longestSide; };
    const double pw = std::ceil(points.width * scale - 1e-9);
    const double ph = std::ceil(points.height * scale - 1e-9);
    if (!sane(pw) || !sane(ph) || pw * 4 > double(std::numeric_limits<int>::max()) ||
        !allowedSize(options, std::uint64_t(pw), std::uint64_t(ph)))
        return nullptr;

    if (auto tooCostly = check.refusalAt(std::uint64_t(pw), std::uint64_t(ph)))
        return refuse(*tooCostly);
    const int width = int(pw);
    const int height = int(ph);
    SvgDrawLog::report({SvgDrawLog::Step::Draw, data, std::uint64_t(width), std::uint64_t(height)});
    noteAllocation(options, std::uint64_t(width) * height);
    Bytes pixels(std::size_t(width) * height * 4, 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, points.width * scale, points.height * scale};
    const bool ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (error)
        g_error_free(error);
    if (!ok)
        return nullptr;
    auto image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, width, height, std::move(pixels));
    return image ? image->withScale(scale, Image::Orientation::Up) : nullptr;
}

} // namespace gfx::codec
