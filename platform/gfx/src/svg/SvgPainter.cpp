/*
 * Parses an SVG document from memory with librsvg and draws it through Cairo straight into the
 * caller's buffer. The constructor reads the document once and keeps the handle; when parsing
 * fails the handle stays null, and the size query then gives nothing and painting returns false.
 */
#include "SvgPainter.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace gfx::codec {

void SvgPainter::Unref::operator()(RsvgHandle* handle) const {
    g_object_unref(handle);
}

SvgPainter::SvgPainter(std::span<const std::uint8_t> document) {
    GError* error = nullptr;
    // The stream borrows the bytes, with no function to free them; the synchronous read is over
    // before the constructor returns, so `document` need not live longer than that.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(document.data(), gssize(document.size()), nullptr);
    m_handle.reset(
        rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
    g_object_unref(stream);
    if (error)
        g_error_free(error);
}

SvgPainter::~SvgPainter() = default;

std::optional<std::pair<double, double>> SvgPainter::intrinsicSize() const {
    if (!m_handle)
        return std::nullopt;
    gdouble w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(m_handle.get(), &w, &h))
        return std::pair{double(w), double(h)};
    // A width or height in percent has no pixel size of its own, so the view box stands in: `0 0
    // 24 16` gives 24 × 16.
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width, height;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(m_handle.get(), &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    if (!hasViewBox)
        return std::nullopt;
    return std::pair{double(viewBox.width), double(viewBox.height)};
}

bool SvgPainter::paint(int width, int height, double viewportWidth, double viewportHeight,
                       std::span<std::uint8_t> pixels, bool* outOfMemory) const {
    if (outOfMemory)
        *outOfMemory = false;
    if (!m_handle || width <= 0 || height <= 0 ||
        pixels.size() != std::size_t(width) * std::size_t(height) * 4)
        return false;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, viewportWidth, viewportHeight};
    GError* error = nullptr;
    const bool ok = rsvg_handle_render_document(m_handle.get(), cr, &viewport, &error);
    // Cairo keeps its errors in the context and the surface, so both are asked before they are
    // released.
    const bool noMemory =
        cairo_status(cr) == CAIRO_STATUS_NO_MEMORY || cairo_surface_status(surface) == CAIRO_STATUS_NO_MEMORY;
    cairo_destroy(cr);
    // Finishing ends Cairo's use of `pixels`, which the surface only borrows.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (error)
        g_error_free(error);
    if (outOfMemory)
        *outOfMemory = noMemory;
    return ok && !noMemory;
}

} // namespace gfx::codec
