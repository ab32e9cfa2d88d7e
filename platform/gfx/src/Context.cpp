/*
 * Keeps the drawing state for a Cairo surface laid over the caller's pixels. The state has two
 * halves: Cairo holds the matrix, line settings, antialiasing and clip, while Impl::state holds
 * colours, alpha, blend mode, shadow, quality, text mode and the chain of clip steps. save() and
 * restore() must move both halves together, or they would drift apart. Setters for the second half
 * only store values, and setSource() turns a colour into a Cairo source when it is called.
 */
#include <gfx/Context.h>

#include "ContextImpl.h"
#include "ContextParts.h"

#include <algorithm>
#include <vector>

// The context's state and transforms, and the core of its implementation (Impl). The drawing is in
// ContextPaths.cpp, ContextClips.cpp, ContextGradients.cpp, ContextImages.cpp and ContextLayers.cpp.
namespace gfx {

using namespace context_parts;

namespace {

// Cairo tells user data apart by the key's address; its value is not used.
const cairo_user_data_key_t kImageKey{};

// Called by Cairo when the surface is freed; it deletes the heap-held pointer and so drops one
// share in the image.
void releaseImage(void* data) {
    delete static_cast<std::shared_ptr<const Image>*>(data);
}

} // namespace

// ---- Impl -------------------------------------------------------------------------------------

Context::Impl::Impl(cairo_surface_t* target, double pointScale, bool flipped)
    : surface(target), scale(pointScale) {
    // Cairo takes its own reference to the surface; the one passed in belongs to this object and
    // is dropped in the destructor.
    cr = cairo_create(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    size = {w / scale, h / scale};
    base = AffineTransform::scale(scale, scale);
    // The flip is applied first, in points, then the scale. With 200 pixel rows at scale 2 the
    // height is 100, so y = 10 becomes 90 and then device y 180.
    if (flipped)
        base = AffineTransform{1, 0, 0, -1, 0, size.height}.concatenating(base);
    cairo_matrix_t m = toCairo(base);
    cairo_set_matrix(cr, &m);
}

Context::Impl::~Impl() {
    cairo_destroy(cr);
    // Layers left open: the contexts around their pooled groups.
    for (const Enclosing& around : enclosing)
        if (around.outer)
            cairo_destroy(around.outer);
    // Pending drawing must reach the pixel memory before this object's reference goes.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

cairo_surface_t* Context::Impl::surfaceFor(const std::shared_ptr<const Image>& drawable) {
    // No pixels are copied. Cairo asks for a writable pointer, hence the cast, so the surface must
    // serve as a source only.
    auto* data = const_cast<unsigned char*>(drawable->pixels().data());
    cairo_format_t format = drawable->isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        data, format, drawable->pixelWidth(), drawable->pixelHeight(), drawable->bytesPerRow());
    // The surface holds its own share in the image, so the pixels last as long as Cairo uses them.
    // The caller must destroy the returned surface.
    cairo_surface_set_user_data(s, &kImageKey, new std::shared_ptr<const Image>(drawable), releaseImage);
    return s;
}

cairo_filter_t Context::Impl::filter() const {
    switch (state.quality) {
    case InterpolationQuality::None:
        return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
        return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::High:
        return CAIRO_FILTER_BEST;
    case InterpolationQuality::Default:
    case InterpolationQuality::Medium:
        return CAIRO_FILTER_GOOD;
    }
    return CAIRO_FILTER_GOOD;
}

void Context::Impl::setSource(const Color& color, double alpha) {
    const Color resolved = color.resolved(style);
    // A pattern without an image falls through to its plain components.
    if (resolved.kind() == Color::Kind::Pattern && resolved.patternImage()) {
        const auto& tile = resolved.patternImage();
        cairo_surface_t* s = surfaceFor(tile->drawable());
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_surface_destroy(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, filter());
        // One tile covers the image's size in points, from the user-space origin.
        AffineTransform toTile =
            orientationTransform(tile->orientation(), tile->pixelWidth(), tile->pixelHeight())
                .concatenating(AffineTransform::scale(1 / tile->scale(), 1 / tile->scale()));
        // Cairo wants the map from user space to tile pixels, hence the inverse. An upright tile
        // 40 pixels wide at scale 2 repeats every 20 points.
        cairo_matrix_t m = toCairo(toTile.inverted());
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        // The pattern's alpha is applied by the caller when it paints.
        cairo_pattern_destroy(p);
        return;
    }
    const auto c = resolved.components();
    // The colour's own alpha and the caller's multiply: 0.5 and 0.5 give 0.25.
    cairo_set_source_rgba(cr, clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha) * alpha);
}

// ---- Context ----------------------------------------------------------------------------------

Context::Context(std::uint8_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow, double scale,
                 bool flipped) {
    // Drawing goes straight into the caller's pixels, which must outlive this context.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, pixelWidth,
                                                                   pixelHeight, bytesPerRow);
    // A scale of zero or less becomes 1, as sizes are divided by it.
    m_impl = std::make_unique<Impl>(surface, scale > 0 ? scale : 1, flipped);
}

// Defined here because deleting the Impl needs its full type.
Context::~Context() = default;

void Context::setLevelReadyHandler(std::function<void()> handler) {
    m_impl->levelReady = std::move(handler);
}

const std::function<void()>& Context::levelReadyHandler() const {
    return m_impl->levelReady;
}

Size Context::lastSampledImageSize() const {
    return m_impl->lastSampledSize;
}

Size Context::size() const {
    return m_impl->size;
}

bool Context::hasFailed() const {
    // A Cairo error sticks to its context, so asking later still finds it. With layers open, the
    // contexts set aside must be asked as well.
    if (cairo_status(m_impl->cr) != CAIRO_STATUS_SUCCESS)
        return true;
    return std::any_of(m_impl->enclosing.begin(), m_impl->enclosing.end(), [](const Impl::Enclosing& around) {
        return around.outer && cairo_status(around.outer) != CAIRO_STATUS_SUCCESS;
    });
}

double Context::scale() const {
    return m_impl->scale;
}

void Context::setUserInterfaceStyle(UserInterfaceStyle style) {
    m_impl->style = style;
}
UserInterfaceStyle Context::userInterfaceStyle() const {
    return m_impl->style;
}

void Context::save() {
    // A frame's context nests a save per layer level: one allocation at the first save instead of one per
    // doubling; a context that never saves allocates none.
    if (m_impl->stack.capacity() == 0)
        m_impl->stack.reserve(16);
    m_impl->stack.push_back(m_impl->state);
    cairo_save(m_impl->cr);
}

// Does nothing without a matching save. If a layer began with 3 saved states, a fourth can be
// popped but not the third.
void Context::restore() {
    auto& impl = *m_impl;
    // A restore never crosses the begin of an open transparency layer.
    if (impl.stack.empty() || (!impl.layerDepths.empty() && impl.stack.size() <= impl.layerDepths.back()))
        return;
    impl.state = impl.stack.back();
    impl.stack.pop_back();
    cairo_restore(impl.cr);
}

void Context::translate(double dx, double dy) {
    cairo_translate(m_impl->cr, dx, dy);
}
void Context::scale(double sx, double sy) {
    cairo_scale(m_impl->cr, sx, sy);
}
void Context::rotate(double radians) {
    cairo_rotate(m_impl->cr, radians);
}

// The new transform acts on coordinates before the current one does, as with translate, scale and
// rotate.
void Context::concat(const AffineTransform& transform) {
    cairo_matrix_t m = toCairo(transform);
    cairo_transform(m_impl->cr, &m);
}

AffineTransform Context::ctm() const {
    // A fresh unflipped context at scale 2 has a factor of 2 in Cairo's matrix and gives the
    // identity here; a flipped one keeps its flip.
    cairo_matrix_t m;
    cairo_get_matrix(m_impl->cr, &m);
    // Device pixels back to points of the top-left base space.
    return fromCairo(m).concatenating(AffineTransform::scale(1 / m_impl->scale, 1 / m_impl->scale));
}

void Context::setFillColor(const Color& color) {
    // Stored unresolved, so a dynamic colour follows the style in force when it becomes a source.
    m_impl->state.fill = color;
}
void Context::setStrokeColor(const Color& color) {
    m_impl->state.stroke = color;
}
void Context::setLineWidth(double width) {
    cairo_set_line_width(m_impl->cr, std::max(0.0, width));
}

void Context::setLineCap(LineCap cap) {
    cairo_set_line_cap(m_impl->cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                   : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    cairo_set_line_join(m_impl->cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                    : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                              : CAIRO_LINE_JOIN_MITER);
}

void Context::setMiterLimit(double limit) {
    cairo_set_miter_limit(m_impl->cr, limit);
}

void Context::setLineDash(double phase, std::span<const double> lengths) {
    // Cairo refuses all-zero or negative patterns; such a dash means a solid line.
    bool usable = !lengths.empty();
    // Zeros are fine as long as the sum is positive: {4, 0} passes, while {0, 0}, {5, -1} and an
    // empty span give a solid line.
    double total = 0;
    for (double l : lengths) {
        usable = usable && l >= 0;
        total += l;
    }
    if (!usable || total <= 0) {
        cairo_set_dash(m_impl->cr, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(m_impl->cr, lengths.data(), int(lengths.size()), phase);
}

void Context::setAlpha(double alpha) {
    m_impl->state.alpha = clamp01(alpha);
}
void Context::setBlendMode(BlendMode mode) {
    m_impl->state.blend = mode;
}
void Context::setInterpolationQuality(InterpolationQuality quality) {
    m_impl->state.quality = quality;
}

void Context::setShouldAntialias(bool antialias) {
    cairo_set_antialias(m_impl->cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::setShadow(Size offset, double blur, const Color& color) {
    m_impl->state.shadow = {offset, std::max(0.0, blur), color};
}

void Context::clearShadow() {
    m_impl->state.shadow = {};
}

void Context::setTextDrawingMode(TextDrawingMode mode) {
    m_impl->state.textMode = mode;
}

} // namespace gfx
