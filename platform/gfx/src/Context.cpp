#include <gfx/Context.h>
#include <gfx/Gradient.h>
#include <gfx/Image.h>
#include <gfx/MaskCache.h>
#include <gfx/RoundedRectFill.h>

#include "ClipRectangles.h"
#include "ContextImpl.h"
#include "GaussianBlur.h"
#include "MaskCacheParts.h"
#include "OffscreenPool.h"
#include "PixelBufferPool.h"
#include "PixelConversion.h"
#include "RoundedRectPainter.h"
#include "ShadowedComposite.h"
#include "TransformedImagePainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace gfx {

namespace {

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy:
        return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn:
        return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut:
        return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop:
        return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::Xor:
        return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter:
        return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

AffineTransform fromCairo(const cairo_matrix_t& m) {
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Maps stored pixel coordinates to displayed ones for an orientation (display size swapped for the
// quarter turns).
AffineTransform orientationTransform(Image::Orientation o, double w, double h) {
    switch (o) {
    case Image::Orientation::Up:
        return {};
    case Image::Orientation::Down:
        return {-1, 0, 0, -1, w, h};
    case Image::Orientation::Left:
        return {0, -1, 1, 0, 0, w};
    case Image::Orientation::Right:
        return {0, 1, -1, 0, h, 0};
    case Image::Orientation::UpMirrored:
        return {-1, 0, 0, 1, w, 0};
    case Image::Orientation::DownMirrored:
        return {1, 0, 0, -1, 0, h};
    case Image::Orientation::LeftMirrored:
        return {0, 1, 1, 0, 0, 0};
    case Image::Orientation::RightMirrored:
        return {0, -1, -1, 0, h, w};
    }
    return {};
}

// A colour as one premultiplied ARGB32 pixel.
std::uint32_t premultipliedPixel(const Color::Components& c) {
    const double a = clamp01(c.alpha);
    const auto level = [](double v) { return std::uint32_t(std::lround(clamp01(v) * 255)); };
    return level(a) << 24 | level(c.red * a) << 16 | level(c.green * a) << 8 | level(c.blue * a);
}

const cairo_user_data_key_t kImageKey{};
const cairo_user_data_key_t kPooledAlphaKey{};

struct PooledAlpha {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size{0};
};

void releasePooledAlpha(void* data) {
    std::unique_ptr<PooledAlpha> alpha(static_cast<PooledAlpha*>(data));
    PixelBufferPool::giveBack(std::move(alpha->bytes), alpha->size);
}

// A cleared A8 surface, `width` a multiple of 4 (tight rows), over a buffer of the pixel pool: a
// shadow as large as the last one costs no fresh pages.
cairo_surface_t* clearedAlphaSurface(int width, int height) {
    auto alpha = std::make_unique<PooledAlpha>();
    alpha->size = std::size_t(width) * std::size_t(height);
    alpha->bytes = PixelBufferPool::shared().take(alpha->size);
    std::memset(alpha->bytes.get(), 0, alpha->size);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(alpha->bytes.get(), CAIRO_FORMAT_A8, width, height, width);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_set_user_data(surface, &kPooledAlphaKey, alpha.get(), releasePooledAlpha) ==
            CAIRO_STATUS_SUCCESS) {
        static_cast<void>(alpha.release());
        return surface;
    }
    // Not over the buffer after all: a surface of Cairo's own.
    cairo_surface_destroy(surface);
    return cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
}

void releaseImage(void* data) {
    delete static_cast<std::shared_ptr<const Image>*>(data);
}

} // namespace

// ---- Impl -------------------------------------------------------------------------------------

Context::Impl::Impl(cairo_surface_t* target, double pointScale, bool flipped)
    : surface(target), scale(pointScale) {
    cr = cairo_create(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    size = {w / scale, h / scale};
    base = AffineTransform::scale(scale, scale);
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
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

cairo_surface_t* Context::Impl::surfaceFor(const std::shared_ptr<const Image>& drawable) {
    auto* data = const_cast<unsigned char*>(drawable->pixels().data());
    cairo_format_t format = drawable->isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        data, format, drawable->pixelWidth(), drawable->pixelHeight(), drawable->bytesPerRow());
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
        cairo_matrix_t m = toCairo(toTile.inverted());
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        // The pattern's alpha is applied by the caller when it paints.
        cairo_pattern_destroy(p);
        return;
    }
    const auto c = resolved.components();
    cairo_set_source_rgba(cr, clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha) * alpha);
}

void Context::Impl::applyPath(const Path& path) {
    cairo_new_path(cr);
    Point current;
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case Path::ElementType::MoveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            current = e.points[0];
            break;
        case Path::ElementType::LineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            current = e.points[0];
            break;
        case Path::ElementType::QuadCurveTo: {
            const Point c1 = current + (e.points[0] - current) * (2.0 / 3.0);
            const Point c2 = e.points[1] + (e.points[0] - e.points[1]) * (2.0 / 3.0);
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.points[1].x, e.points[1].y);
            current = e.points[1];
            break;
        }
        case Path::ElementType::CurveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            current = e.points[2];
            break;
        case Path::ElementType::CloseSubpath:
            cairo_close_path(cr);
            double x, y;
            cairo_get_current_point(cr, &x, &y);
            current = {x, y};
            break;
        }
    }
}

void Context::Impl::render(const std::function<void(cairo_t*, double)>& paint, const PixelBox* ink) {
    if (!state.shadow.active()) {
        cairo_save(cr);
        cairo_set_operator(cr, cairoOperator(state.blend));
        paint(cr, state.alpha);
        cairo_restore(cr);
        return;
    }
    // A shadow that cannot go straight onto the target goes under the content in the content's own
    // group: the group then covers where the shadow reaches too.
    const bool straight = state.alpha >= 1 && state.blend == BlendMode::Normal;
    std::optional<PixelBox> reach;
    if (ink && !straight)
        reach = shadowReach(*ink);
    openGroup(reach ? &*reach : ink);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    paint(cr, 1);
    cairo_pattern_t* content = closeGroup();
    composite(content, state, ink);
    cairo_pattern_destroy(content);
}

void Context::Impl::composite(cairo_pattern_t* content, const State& s, const PixelBox* ink) {
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(content, &identity);
    cairo_save(cr);
    cairo_identity_matrix(cr);

    cairo_pattern_t* combined = content;
    cairo_surface_t* group = nullptr;
    if (s.shadow.active() && cairo_pattern_get_surface(content, &group) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE) {
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(group, &ox, &oy);
        const int gw = cairo_image_surface_get_width(group);
        const int gh = cairo_image_surface_get_height(group);
        // The part of the group that casts the shadow: the ink (the group may reach further, to take
        // the shadow), or all of it.
        int cx0 = 0, cy0 = 0, cx1 = gw, cy1 = gh;
        if (ink) {
            cx0 = std::clamp(int(std::floor(ink->x0 + ox)), 0, gw);
            cy0 = std::clamp(int(std::floor(ink->y0 + oy)), 0, gh);
            cx1 = std::clamp(int(std::ceil(ink->x1 + ox)), cx0, gw);
            cy1 = std::clamp(int(std::ceil(ink->y1 + oy)), cy0, gh);
        }
        const int cw = cx1 - cx0, ch = cy1 - cy0;
        const double sigma = std::max(0.0, s.shadow.blur) * scale / 2;
        const int margin = int(std::ceil(sigma * 3)) + 2;
        // A8 rows are padded to 4 bytes; a width of a multiple of 4 keeps them tight for the blur.
        const int sw = (cw + 2 * margin + 3) / 4 * 4;
        const int sh = ch + 2 * margin;
        cairo_surface_t* shadow = clearedAlphaSurface(sw, sh);
        if (cairo_surface_status(shadow) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(group);
            cairo_surface_flush(shadow);
            unsigned char* data = cairo_image_surface_get_data(shadow);
            if (cairo_image_surface_get_format(group) == CAIRO_FORMAT_ARGB32 &&
                cairo_image_surface_get_stride(shadow) == sw) {
                // The alpha of the group's premultiplied pixels, read straight.
                const unsigned char* pixels = cairo_image_surface_get_data(group);
                const std::size_t stride = std::size_t(cairo_image_surface_get_stride(group));
                for (int y = 0; y < ch; ++y)
                    pixel::convert(
                        {pixels + stride * std::size_t(cy0 + y) + std::size_t(cx0) * 4, std::size_t(cw) * 4},
                        Image::Format::BGRA8Premultiplied, Image::Format::A8, std::size_t(cw),
                        {data + std::size_t(sw) * std::size_t(margin + y) + margin, std::size_t(cw)});
            } else {
                cairo_t* sc = cairo_create(shadow);
                // The group's device offset still applies when it is a source: undo it, so the cast
                // part's first pixel lands at (margin, margin) wherever the group lies on the target.
                cairo_set_source_surface(sc, group, margin + ox - cx0, margin + oy - cy0);
                cairo_paint(sc);
                cairo_destroy(sc);
                cairo_surface_flush(shadow);
            }
            if (sigma > 0)
                blur::gaussian({data, std::size_t(sw) * sh}, sw, sh, 1, sigma);
            cairo_surface_mark_dirty(shadow);

            const Size offset = base.apply(s.shadow.offset);
            const auto sc2 = s.shadow.color.resolved(style).components();
            const double shadowX = -ox + cx0 - margin + offset.width;
            const double shadowY = -oy + cy0 - margin + offset.height;
            if (s.alpha >= 1 && s.blend == BlendMode::Normal) {
                // Shadow, then content, straight onto the target: over at full alpha is associative, so
                // a group of the two composited over would give the same pixels (up to rounding).
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_source_rgba(cr, clamp01(sc2.red), clamp01(sc2.green), clamp01(sc2.blue),
                                      clamp01(sc2.alpha));
                cairo_mask_surface(cr, shadow, shadowX, shadowY);
                cairo_surface_destroy(shadow);
                cairo_set_source(cr, content);
                cairo_paint(cr);
                cairo_restore(cr);
                return;
            }
            // The shadow's pixels that can show: those inside the clip.
            double kx0 = 0, ky0 = 0, kx1 = 0, ky1 = 0;
            cairo_clip_extents(cr, &kx0, &ky0, &kx1, &ky1);
            const double vx0 = std::max(kx0, shadowX), vy0 = std::max(ky0, shadowY);
            const double vx1 = std::min(kx1, shadowX + sw), vy1 = std::min(ky1, shadowY + sh);
            const bool groupHoldsShadow =
                vx0 >= vx1 || vy0 >= vy1 || (vx0 >= -ox && vy0 >= -oy && vx1 <= -ox + gw && vy1 <= -oy + gh);
            const bool wholeShadowPixels = shadowX == std::floor(shadowX) && shadowY == std::floor(shadowY);
            if (groupHoldsShadow && s.blend == BlendMode::Normal && wholeShadowPixels &&
                ShadowedComposite::draw(cr, group, shadow, int(shadowX), int(shadowY),
                                        premultipliedPixel(sc2), s.alpha)) {
                cairo_surface_destroy(shadow);
                cairo_restore(cr);
                return;
            }
            if (groupHoldsShadow) {
                // The shadow goes under the content in the content's own group (content over shadow),
                // which is then composited once.
                cairo_t* gc = cairo_create(group);
                cairo_set_operator(gc, CAIRO_OPERATOR_DEST_OVER);
                cairo_set_source_rgba(gc, clamp01(sc2.red), clamp01(sc2.green), clamp01(sc2.blue),
                                      clamp01(sc2.alpha));
                cairo_mask_surface(gc, shadow, shadowX, shadowY);
                cairo_destroy(gc);
                cairo_surface_flush(group);
            } else {
                const PixelBox both{std::floor(std::min(-ox, shadowX)), std::floor(std::min(-oy, shadowY)),
                                    std::ceil(std::max(-ox + gw, shadowX + sw)),
                                    std::ceil(std::max(-oy + gh, shadowY + sh))};
                openGroup(&both);
                cairo_identity_matrix(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_source_rgba(cr, clamp01(sc2.red), clamp01(sc2.green), clamp01(sc2.blue),
                                      clamp01(sc2.alpha));
                cairo_mask_surface(cr, shadow, shadowX, shadowY);
                cairo_set_source(cr, content);
                cairo_paint(cr);
                combined = closeGroup();
                cairo_pattern_set_matrix(combined, &identity);
            }
        }
        cairo_surface_destroy(shadow);
    }
    cairo_set_operator(cr, cairoOperator(s.blend));
    cairo_set_source(cr, combined);
    cairo_paint_with_alpha(cr, s.alpha);
    if (combined != content)
        cairo_pattern_destroy(combined);
    cairo_restore(cr);
}

// ---- Context ----------------------------------------------------------------------------------

Context::Context(std::uint8_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow, double scale,
                 bool flipped) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, pixelWidth,
                                                                   pixelHeight, bytesPerRow);
    m_impl = std::make_unique<Impl>(surface, scale > 0 ? scale : 1, flipped);
}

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

void Context::concat(const AffineTransform& transform) {
    cairo_matrix_t m = toCairo(transform);
    cairo_transform(m_impl->cr, &m);
}

AffineTransform Context::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(m_impl->cr, &m);
    // Device pixels back to points of the top-left base space.
    return fromCairo(m).concatenating(AffineTransform::scale(1 / m_impl->scale, 1 / m_impl->scale));
}

void Context::setFillColor(const Color& color) {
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

void Context::fillPath(const Path& path, FillRule rule) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        impl.applyPath(path);
        cairo_set_fill_rule(cr,
                            rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        const Color fill = impl.state.fill.resolved(impl.style);
        if (fill.kind() == Color::Kind::Pattern) {
            cairo_clip(cr);
            impl.setSource(fill, 1);
            cairo_paint_with_alpha(cr, alpha * clamp01(fill.components().alpha));
        } else {
            impl.setSource(fill, alpha);
            cairo_fill(cr);
        }
    });
}

void Context::strokePath(const Path& path) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        impl.applyPath(path);
        const Color stroke = impl.state.stroke.resolved(impl.style);
        if (stroke.kind() == Color::Kind::Pattern) {
            cairo_push_group(cr);
            impl.setSource(stroke, 1);
            cairo_stroke(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha * clamp01(stroke.components().alpha));
        } else {
            impl.setSource(stroke, alpha);
            cairo_stroke(cr);
        }
    });
}

void Context::fillRect(const Rect& rect) {
    fillPath(Path::rect(rect));
}
void Context::strokeRect(const Rect& rect) {
    strokePath(Path::rect(rect));
}
void Context::fillEllipse(const Rect& rect) {
    fillPath(Path::ellipse(rect));
}
void Context::strokeEllipse(const Rect& rect) {
    strokePath(Path::ellipse(rect));
}

void Context::clearRect(const Rect& rect) {
    cairo_t* cr = m_impl->cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    m_impl->applyPath(Path::rect(rect));
    cairo_fill(cr);
    cairo_restore(cr);
}

void Context::fillAll() {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        const Color fill = impl.state.fill.resolved(impl.style);
        if (fill.kind() == Color::Kind::Pattern) {
            impl.setSource(fill, 1);
            cairo_paint_with_alpha(cr, alpha * clamp01(fill.components().alpha));
        } else {
            impl.setSource(fill, alpha);
            cairo_paint(cr);
        }
    });
}

void Context::clip(const Path& path, FillRule rule) {
    auto& impl = *m_impl;
    cairo_t* cr = impl.cr;
    impl.applyPath(path);
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Kept in device space for the groups opened under this clip.
    auto step = std::make_shared<Impl::ClipStep>();
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    step->path.reset(cairo_copy_path(cr));
    cairo_set_matrix(cr, &user);
    step->rule = cairo_get_fill_rule(cr);
    step->antialias = cairo_get_antialias(cr);
    step->tolerance = cairo_get_tolerance(cr);
    step->previous = impl.state.clips;
    impl.state.clips = std::move(step);
    cairo_clip(cr);
}

void Context::clip(const Rect& rect) {
    clip(Path::rect(rect));
}

void Context::clipToPixels(std::span<const Rect> pixels) {
    Path path;
    for (const Rect& r : pixels)
        path.addRect(r);
    cairo_t* cr = m_impl->cr;
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    clip(path);
    cairo_set_matrix(cr, &user);
}

Rect Context::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(m_impl->cr, &x0, &y0, &x1, &y1);
    return Rect{x0, y0, x1 - x0, y1 - y0}.standardized();
}

namespace {

void addStops(cairo_pattern_t* pattern, const Gradient& gradient, UserInterfaceStyle style) {
    for (const auto& stop : gradient.stops()) {
        const auto c = stop.color.resolved(style).components();
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, clamp01(c.red), clamp01(c.green),
                                          clamp01(c.blue), clamp01(c.alpha));
    }
}

// Clips away the half-plane beyond `from` in the direction away from `towards`.
void clipHalfPlane(cairo_t* cr, Point from, Point towards) {
    const double dx = towards.x - from.x;
    const double dy = towards.y - from.y;
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return;
    const double ux = dx / length, uy = dy / length;
    // Far enough to cover the clip area, small enough for Cairo's fixed-point coordinates.
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    const double far = 2 * (std::hypot(x1 - x0, y1 - y0) + std::hypot(from.x - x0, from.y - y0)) + 1;
    cairo_move_to(cr, from.x - uy * far, from.y + ux * far);
    cairo_line_to(cr, from.x + uy * far, from.y - ux * far);
    cairo_line_to(cr, from.x + uy * far + ux * far, from.y - ux * far + uy * far);
    cairo_line_to(cr, from.x - uy * far + ux * far, from.y + ux * far + uy * far);
    cairo_close_path(cr);
    cairo_clip(cr);
}

} // namespace

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, GradientOptions options) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        addStops(p, gradient, impl.style);
        const bool before = options.drawsBeforeStart;
        const bool after = options.drawsAfterEnd;
        cairo_pattern_set_extend(p, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        if (before != after) {
            if (before)
                clipHalfPlane(cr, end, start);
            else
                clipHalfPlane(cr, start, end);
        }
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(p);
    });
}

void Context::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                                 Point endCenter, double endRadius, GradientOptions options) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        cairo_pattern_t* p =
            cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x,
                                        endCenter.y, std::max(0.0, endRadius));
        addStops(p, gradient, impl.style);
        const bool after = options.drawsAfterEnd;
        const bool before = options.drawsBeforeStart;
        cairo_pattern_set_extend(p, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        if (after && !before && startRadius > 0) {
            // Leave the inside of the start circle empty.
            double x0, y0, x1, y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            cairo_new_path(cr);
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            cairo_arc_negative(cr, startCenter.x, startCenter.y, startRadius, 2 * std::numbers::pi, 0);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
        } else if (before && !after) {
            cairo_new_path(cr);
            cairo_arc(cr, endCenter.x, endCenter.y, std::max(0.0, endRadius), 0, 2 * std::numbers::pi);
            cairo_clip(cr);
        }
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(p);
    });
}

namespace {

// The pixels to sample for drawing `image` with `toUser` (stored pixels → user space) at the
// current CTM: the level whose resolution is closest above the device's, sampled bilinearly;
// nearest sampling and the best filter read the full pixels. Returns the source and the scale
// from full-pixel coordinates to its own.
struct Source {
    std::shared_ptr<const Image> image;
    double sx{1}, sy{1};
    cairo_filter_t filter{CAIRO_FILTER_BILINEAR};
};

// Images of at least this many pixels make their levels in the background when the context
// can be told that they are ready; smaller ones make them at once.
constexpr std::uint64_t kBackgroundLevelPixels = 4'000'000;

Source chooseSource(Context::Impl& impl, const Image& image, const AffineTransform& toUser) {
    Source source;
    source.image = image.drawable();
    switch (impl.state.quality) {
    case InterpolationQuality::None:
        source.filter = CAIRO_FILTER_NEAREST;
        return source;
    case InterpolationQuality::High:
        source.filter = CAIRO_FILTER_BEST;
        return source;
    default:
        break;
    }
    cairo_matrix_t m;
    cairo_get_matrix(impl.cr, &m);
    const AffineTransform device = toUser.concatenating(fromCairo(m));
    // Device pixels per stored pixel along the less shrunk axis.
    const double f = std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
    if (!(f > 0) || f > 0.5 + 1e-9)
        return source;
    const int wanted = std::min(image.maxLevel(), int(std::floor(std::log2(1 / f) + 1e-9)));
    if (wanted <= 0)
        return source;
    std::shared_ptr<const Image> level = image.builtLevel(wanted);
    if (!level) {
        const bool large = std::uint64_t(image.pixelWidth()) * image.pixelHeight() >= kBackgroundLevelPixels;
        if (large && impl.levelReady) {
            // Drawn from what exists when the draw begins, so the result does not depend on how far the
            // worker got; the ready call brings the redraw. A level finished in between is used at once.
            for (int finer = wanted - 1; finer >= 0 && !level; --finer)
                level = image.builtLevel(finer);
            if (!image.prepareLevel(wanted, impl.levelReady))
                level = image.builtLevel(wanted);
        } else {
            level = image.level(wanted);
        }
    }
    if (level) {
        source.sx = double(level->pixelWidth()) / image.pixelWidth();
        source.sy = double(level->pixelHeight()) / image.pixelHeight();
        source.image = std::move(level);
    }
    return source;
}

// A pattern of the chosen source whose stored pixels land where `toUser` maps the full image; the caller
// destroys it.
cairo_pattern_t* imagePattern(const Source& source, const AffineTransform& toUser) {
    cairo_surface_t* s = Context::Impl::surfaceFor(source.image);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_matrix_t m = toCairo(toUser.inverted().concatenating(AffineTransform::scale(source.sx, source.sy)));
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, source.filter);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    return p;
}

// Whole device pixels, kept far from the limits of int whatever the transform.
int pixelFloor(double v) {
    return int(std::clamp(std::floor(v), -1e9, 1e9));
}
int pixelCeil(double v) {
    return int(std::clamp(std::ceil(v), -1e9, 1e9));
}

// Where `cr` draws now (its group's surface inside a group), when it is a plain image whose pixels a painter
// may write itself: premultiplied ARGB, no device scale, a device offset of whole pixels (set in `offsetX`,
// `offsetY`). Null otherwise.
cairo_surface_t* plainImageTarget(cairo_t* cr, double& offsetX, double& offsetY) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY))
        return nullptr;
    return target;
}

// The clip of `cr` in whole pixels of its target (`width` × `height`, device offset `offsetX`, `offsetY`)
// for drawing that stays inside `area`: rectangles whose edges between pixels, if any, stay off the area,
// or none. Nullopt for any other clip (Cairo must draw).
std::optional<std::vector<TransformedImagePainter::Box>> clipBoxes(const Context::Impl& impl, cairo_t* cr,
                                                                   const TransformedImagePainter::Box& area,
                                                                   double offsetX, double offsetY, int width,
                                                                   int height) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_set_matrix(cr, &ctm);
    std::vector<TransformedImagePainter::Box> boxes;
    bool drawable = true;
    if (clip->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < clip->num_rectangles && drawable; ++i) {
            const auto& c = clip->rectangles[i];
            const double x0 = c.x + offsetX, y0 = c.y + offsetY;
            const double x1 = x0 + c.width, y1 = y0 + c.height;
            drawable = x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) &&
                       y1 == std::floor(y1) && std::abs(x0) < 1e7 && std::abs(y0) < 1e7 &&
                       std::abs(x1) < 1e7 && std::abs(y1) < 1e7;
            boxes.push_back({int(x0), int(y0), int(x1), int(y1)});
        }
    } else if (clip->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE && impl.state.clips) {
        // Rectangles between pixels (a clipping layer's edge): an edge inside a row or column of
        // pixels the outline cannot reach changes none of those it can, so the painter draws as it does
        // under the whole pixels such a rectangle covers. A frame drawing part of a window, whose clip
        // is whole pixels inside such an edge, then gives the bytes a full frame does.
        const auto rects = std::all_of(impl.enclosing.begin(), impl.enclosing.end(),
                                       [](const Context::Impl::Enclosing& around) { return around.outer; })
                               ? clipRectangles(impl.state.clips.get())
                               : std::nullopt;
        drawable = rects.has_value();
        const auto clear = [](double edge, int from, int to) {
            const double pixel = std::floor(edge);
            return edge == pixel || pixel < from || pixel >= to;
        };
        for (std::size_t i = 0; drawable && i < rects->size(); ++i) {
            const Rect& c = (*rects)[i];
            const double x0 = c.minX() + offsetX, y0 = c.minY() + offsetY;
            const double x1 = c.maxX() + offsetX, y1 = c.maxY() + offsetY;
            if (x1 <= area.x0 || x0 >= area.x1 || y1 <= area.y0 || y0 >= area.y1)
                continue;
            drawable = clear(x0, area.x0, area.x1) && clear(x1, area.x0, area.x1) &&
                       clear(y0, area.y0, area.y1) && clear(y1, area.y0, area.y1);
            boxes.push_back({pixelCeil(x0), pixelCeil(y0), pixelFloor(x1), pixelFloor(y1)});
        }
    } else {
        // No clip at all (a clip that is not rectangles is drawn by Cairo).
        drawable = clip->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE && !impl.state.clips;
        boxes.push_back({0, 0, width, height});
    }
    cairo_rectangle_list_destroy(clip);
    if (!drawable)
        return std::nullopt;
    return boxes;
}

// Draws a turned or sheared picture with TransformedImagePainter instead of Cairo (pixman's general
// path for it is the slowest sampling it does) when the target is a plain image and the clip is
// rectangles whose edges between pixels, if any, stay off the picture's pixels, or none. The pixels are those
// Cairo gives within a level or two (where the sampling positions round differently). False when it draws
// nothing and Cairo must.
bool paintTurnedImage(const Context::Impl& impl, cairo_t* cr, const Source& source,
                      const AffineTransform& toUser, const Rect& rect, double alpha) {
    if (source.filter != CAIRO_FILTER_BILINEAR || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
        cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE)
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const AffineTransform toDevice = fromCairo(ctm);
    const AffineTransform pictureToDevice =
        AffineTransform::scale(1 / source.sx, 1 / source.sy).concatenating(toUser).concatenating(toDevice);
    // Pixman samples straight pictures on fast paths of its own.
    constexpr double straight = 1e-9;
    if ((std::abs(pictureToDevice.b) < straight && std::abs(pictureToDevice.c) < straight) ||
        !(std::abs(pictureToDevice.determinant()) > 1e-12))
        return false;
    double offsetX = 0, offsetY = 0;
    cairo_surface_t* target = plainImageTarget(cr, offsetX, offsetY);
    if (!target)
        return false;
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const AffineTransform toTarget = AffineTransform::translation(offsetX, offsetY);
    const AffineTransform userToTarget = toDevice.concatenating(toTarget);
    const Rect r = rect.standardized();
    // The pixels the outline may cover.
    const Rect outline = userToTarget.apply(r);
    const TransformedImagePainter::Box area{
        std::max(0, pixelFloor(outline.minX())), std::max(0, pixelFloor(outline.minY())),
        std::min(width, pixelCeil(outline.maxX())), std::min(height, pixelCeil(outline.maxY()))};
    if (area.x0 >= area.x1 || area.y0 >= area.y1)
        return true;
    const auto clipped = clipBoxes(impl, cr, area, offsetX, offsetY, width, height);
    if (!clipped)
        return false;
    const std::vector<TransformedImagePainter::Box>& boxes = *clipped;
    // Nothing to do when the clip shows none of the outline's pixels.
    if (std::none_of(boxes.begin(), boxes.end(), [&](const TransformedImagePainter::Box& box) {
            return box.x0 < area.x1 && area.x0 < box.x1 && box.y0 < area.y1 && area.y0 < box.y1;
        }))
        return true;
    // Cairo's own coverage of the outline, rasterized as the fill would be, so the edges come out as
    // Cairo draws them; always the whole outline (inside the target), as Cairo's coverage of a pixel
    // depends on the area it rasterizes.
    const int coverageWidth = area.x1 - area.x0;
    const int coverageHeight = area.y1 - area.y0;
    const int coverageStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, coverageWidth);
    thread_local std::vector<std::uint8_t> coverageBytes;
    coverageBytes.assign(std::size_t(coverageStride) * coverageHeight, 0);
    {
        cairo_surface_t* mask = cairo_image_surface_create_for_data(
            coverageBytes.data(), CAIRO_FORMAT_A8, coverageWidth, coverageHeight, coverageStride);
        cairo_t* m = cairo_create(mask);
        cairo_set_antialias(m, cairo_get_antialias(cr));
        cairo_translate(m, -area.x0, -area.y0);
        const cairo_matrix_t place = toCairo(userToTarget);
        cairo_transform(m, &place);
        cairo_rectangle(m, r.minX(), r.minY(), r.width(), r.height());
        cairo_fill(m);
        const bool ok = cairo_status(m) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(m);
        cairo_surface_flush(mask);
        cairo_surface_destroy(mask);
        if (!ok)
            return false;
    }
    const Image& picture = *source.image;
    const TransformedImagePainter::Picture pixels{picture.pixels().data(), picture.pixelWidth(),
                                                  picture.pixelHeight(), picture.bytesPerRow()};
    TransformedImagePainter painter(pixels, pictureToDevice.concatenating(toTarget).inverted(),
                                    {coverageBytes.data(), area, coverageStride}, alpha);
    if (!painter.usable())
        return false;
    painter.setEmptyPart(TransformedImagePainter::emptyMiddle(pixels));
    cairo_surface_flush(target);
    const TransformedImagePainter::Target into{cairo_image_surface_get_data(target), width, height,
                                               cairo_image_surface_get_stride(target)};
    for (const auto& box : boxes)
        painter.paint(into, box);
    cairo_surface_mark_dirty(target);
    return true;
}

// Fills a rounded rectangle with RoundedRectPainter instead of Cairo when the corners are round, the colour
// is plain, the blending normal, there is no shadow, the transform scales both axes alike and moves, the
// target is a plain image and the clip is rectangles whose edges between pixels, if any, stay off the shape.
// False when it draws nothing and Cairo must.
bool paintRoundedRect(Context::Impl& impl, const Rect& rect, double cornerRadius) {
    // Cairo fills a plain rectangle as boxes, cheaply already.
    if (!(cornerRadius > 0) || impl.state.shadow.active() || impl.state.blend != BlendMode::Normal)
        return false;
    const Color fill = impl.state.fill.resolved(impl.style);
    if (fill.kind() == Color::Kind::Pattern)
        return false;
    cairo_t* cr = impl.cr;
    if (cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE)
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const double scale = std::abs(ctm.xx);
    if (ctm.xy != 0 || ctm.yx != 0 || !(scale > 0) || std::abs(std::abs(ctm.yy) - scale) > 1e-9 * scale)
        return false;
    double offsetX = 0, offsetY = 0;
    cairo_surface_t* target = plainImageTarget(cr, offsetX, offsetY);
    if (!target)
        return false;
    const Rect r = rect.standardized();
    const double x0 = r.minX() * ctm.xx + ctm.x0 + offsetX, x1 = r.maxX() * ctm.xx + ctm.x0 + offsetX;
    const double y0 = r.minY() * ctm.yy + ctm.y0 + offsetY, y1 = r.maxY() * ctm.yy + ctm.y0 + offsetY;
    const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2) * scale;
    // Cairo's cost is mostly its outline's, the painter's mostly its pixels': past about 250 × 250 pixels
    // Cairo's blending of the inner spans is the faster.
    constexpr double kLargest = 65536;
    if (std::abs((x1 - x0) * (y1 - y0)) > kLargest)
        return false;
    constexpr double far = 1e7;
    if (!(std::abs(x0) < far && std::abs(x1) < far && std::abs(y0) < far && std::abs(y1) < far &&
          std::isfinite(radius)))
        return false;
    const auto c = fill.components();
    const RoundedRectPainter painter(
        x0, y0, x1, y1, radius,
        RoundedRectPainter::cairoColour(clamp01(c.red), clamp01(c.green), clamp01(c.blue),
                                        clamp01(c.alpha) * clamp01(impl.state.alpha)));
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const RoundedRectPainter::Box shape = painter.area();
    const RoundedRectPainter::Box area{std::max(0, shape.x0), std::max(0, shape.y0),
                                       std::min(width, shape.x1), std::min(height, shape.y1)};
    if (area.x0 >= area.x1 || area.y0 >= area.y1)
        return true;
    const auto boxes = clipBoxes(impl, cr, area, offsetX, offsetY, width, height);
    if (!boxes)
        return false;
    cairo_surface_flush(target);
    const RoundedRectPainter::Target into{cairo_image_surface_get_data(target), width, height,
                                          cairo_image_surface_get_stride(target)};
    for (const auto& box : *boxes)
        painter.paint(into, box);
    cairo_surface_mark_dirty(target);
    return true;
}

// Paints `image` with `toUser` mapping its stored pixels into user space, covering `rect`.
void paintImage(Context::Impl& impl, const Image& image, const AffineTransform& toUser, const Rect& rect) {
    if (rect.isEmpty() || image.pixelWidth() <= 0)
        return;
    const Source source = chooseSource(impl, image, toUser);
    impl.lastSampledSize = {double(source.image->pixelWidth()), double(source.image->pixelHeight())};
    impl.render([&](cairo_t* cr, double alpha) {
        if (paintTurnedImage(impl, cr, source, toUser, rect, alpha))
            return;
        cairo_pattern_t* p = imagePattern(source, toUser);
        cairo_new_path(cr);
        cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
        cairo_set_source(cr, p);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_pattern_destroy(p);
    });
}

} // namespace

void fillRoundedRectQuickly(Context& context, const Rect& rect, double cornerRadius) {
    if (!paintRoundedRect(context.impl(), rect, cornerRadius))
        context.fillPath(Path::roundedRect(rect, cornerRadius));
}

namespace {

// Maps the stored pixels of `image`, turned by its orientation, onto `r`.
AffineTransform imageToRect(const Image& image, const Rect& r) {
    const double w = image.pixelWidth();
    const double h = image.pixelHeight();
    const AffineTransform orient = orientationTransform(image.orientation(), w, h);
    const bool swapped = std::abs(orient.b) == 1;
    const double dw = swapped ? h : w;
    const double dh = swapped ? w : h;
    return orient.concatenating(AffineTransform::scale(r.width() / dw, r.height() / dh))
        .concatenating(AffineTransform::translation(r.minX(), r.minY()));
}

} // namespace

void Context::drawImage(const Image& image, const Rect& rect) {
    const Rect r = rect.standardized();
    paintImage(*m_impl, image, imageToRect(image, r), r);
}

void Context::drawImage(const Image& image, Point point) {
    drawImage(image, Rect{point, image.size()});
}

void Context::drawImageBottomUp(const Image& image, const Rect& rect) {
    const Rect r = rect.standardized();
    const AffineTransform toUser{r.width() / image.pixelWidth(),    0,        0,
                                 -r.height() / image.pixelHeight(), r.minX(), r.maxY()};
    paintImage(*m_impl, image, toUser, r);
}

void Context::drawImagePixels(const Image& image, int x, int y) {
    const int w = image.pixelWidth();
    const int h = image.pixelHeight();
    if (w <= 0 || h <= 0)
        return;
    const auto drawable = image.drawable();
    m_impl->render([&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_surface_t* s = Impl::surfaceFor(drawable);
        cairo_set_source_surface(cr, s, x, y);
        cairo_surface_destroy(s);
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, w, h);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
    });
}

void Context::beginTransparencyLayer() {
    save();
    auto& impl = *m_impl;
    impl.openGroup();
    impl.layerDepths.push_back(impl.stack.size());
    impl.state.alpha = 1;
    impl.state.blend = BlendMode::Normal;
    impl.state.shadow = {};
}

void Context::endTransparencyLayer(const Image& mask, const Rect& rect,
                                   const AffineTransform& maskTransform) {
    MaskCache once;
    endTransparencyLayer(mask, rect, maskTransform, once, 0);
}

void Context::endTransparencyLayer(const Image& mask, const Rect& rect, const AffineTransform& maskTransform,
                                   MaskCache& cache, std::uint64_t generation) {
    auto& impl = *m_impl;
    cairo_pattern_t* content = impl.closeTransparencyLayer();
    if (!content)
        return;

    cairo_t* cr = impl.cr;
    const Rect r = rect.standardized();
    cairo_save(cr);
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    // The group is in device space.
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(content, &identity);
    cairo_identity_matrix(cr);
    cairo_set_source(cr, content);
    cairo_set_matrix(cr, &user);
    cairo_matrix_t m = toCairo(maskTransform);
    cairo_transform(cr, &m);
    if (!r.isEmpty() && mask.pixelWidth() > 0) {
        const AffineTransform toUser = imageToRect(mask, r);
        const Source source = chooseSource(impl, mask, toUser);
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        cairo_new_path(cr);
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_clip(cr);
        cairo_set_operator(cr, cairoOperator(impl.state.blend));
        cairo_pattern_t* p = nullptr;
        cairo_surface_t* samples = nullptr;
        if (source.filter == CAIRO_FILTER_BILINEAR) {
            // Bilinear masks are sampled once per device pixel into an alpha image that the cache keeps:
            // each frame's mask operation is then unscaled (a scaled, filtered mask is the slowest thing
            // Cairo does per pixel), and the same for any part of the mask drawn.
            const AffineTransform toDevice = AffineTransform::scale(1 / source.sx, 1 / source.sy)
                                                 .concatenating(toUser)
                                                 .concatenating(fromCairo(ctm));
            const MaskCache::Placement placement(source.image, toDevice, generation);
            const Rect onDevice = fromCairo(ctm).apply(r);
            const MaskCache::Box footprint{pixelFloor(onDevice.minX()) - placement.offsetX,
                                           pixelFloor(onDevice.minY()) - placement.offsetY,
                                           pixelCeil(onDevice.maxX()) - placement.offsetX,
                                           pixelCeil(onDevice.maxY()) - placement.offsetY};
            cairo_identity_matrix(cr);
            double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
            cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
            const MaskCache::Box clip{pixelFloor(cx0) - placement.offsetX,
                                      pixelFloor(cy0) - placement.offsetY, pixelCeil(cx1) - placement.offsetX,
                                      pixelCeil(cy1) - placement.offsetY};
            const MaskCache::Box needed = footprint.intersection(clip);
            if (!needed.isEmpty()) {
                const MaskCache::Raster& raster = cache.prepare(placement, footprint, needed);
                samples = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(raster.alpha.data()),
                                                              CAIRO_FORMAT_A8, raster.box.x1 - raster.box.x0,
                                                              raster.box.y1 - raster.box.y0, raster.stride);
                p = cairo_pattern_create_for_surface(samples);
                cairo_matrix_t at;
                cairo_matrix_init_translate(&at, -(raster.box.x0 + placement.offsetX),
                                            -(raster.box.y0 + placement.offsetY));
                cairo_pattern_set_matrix(p, &at);
                cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
                cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
            }
        } else {
            p = imagePattern(source, toUser);
        }
        if (p) {
            if (impl.state.alpha >= 1) {
                cairo_mask(cr, p);
            } else {
                cairo_push_group(cr);
                cairo_mask(cr, p);
                cairo_pop_group_to_source(cr);
                cairo_set_operator(cr, cairoOperator(impl.state.blend));
                cairo_paint_with_alpha(cr, impl.state.alpha);
            }
            cairo_pattern_destroy(p);
        }
        if (samples) {
            // The pixels belong to the cache: Cairo lets go of them here.
            cairo_surface_finish(samples);
            cairo_surface_destroy(samples);
        }
    }
    cairo_restore(cr);
    cairo_pattern_destroy(content);
}

void Context::endTransparencyLayer() {
    auto& impl = *m_impl;
    if (cairo_pattern_t* content = impl.closeTransparencyLayer()) {
        impl.composite(content, impl.state);
        cairo_pattern_destroy(content);
    }
}

cairo_pattern_t* Context::Impl::closeTransparencyLayer() {
    if (layerDepths.empty())
        return nullptr;
    // Close saves left open inside the layer (the restore that began it stays for below).
    while (stack.size() > layerDepths.back()) {
        state = stack.back();
        stack.pop_back();
        cairo_restore(cr);
    }
    cairo_pattern_t* content = closeGroup();
    layerDepths.pop_back();
    state = stack.back();
    stack.pop_back();
    cairo_restore(cr);
    return content;
}

Context::Impl::PixelBox Context::Impl::shadowReach(const PixelBox& ink) const {
    if (!state.shadow.active())
        return ink;
    // As composite() places the blurred shadow: its margin, the offset, and the alpha rows' rounding.
    const double sigma = std::max(0.0, state.shadow.blur) * scale / 2;
    const double margin = std::ceil(sigma * 3) + 2 + 4;
    const Size offset = base.apply(state.shadow.offset);
    return {std::floor(std::min(ink.x0, ink.x0 + offset.width - margin)),
            std::floor(std::min(ink.y0, ink.y0 + offset.height - margin)),
            std::ceil(std::max(ink.x1, ink.x1 + offset.width + margin)),
            std::ceil(std::max(ink.y1, ink.y1 + offset.height + margin))};
}

bool Context::Impl::clipPassesWhole(const PixelBox& box) const {
    if (!state.clips || !(box.x1 > box.x0 && box.y1 > box.y0))
        return false;
    for (const Enclosing& around : enclosing)
        if (!around.outer)
            return false;
    // A segment lies inside the bounds of its control points; a pixel of margin keeps the
    // rasteriser's flattening and antialiasing off the box.
    const auto touches = [&](double x0, double y0, double x1, double y1) {
        return x1 > box.x0 - 1 && x0 < box.x1 + 1 && y1 > box.y0 - 1 && y0 < box.y1 + 1;
    };
    for (const ClipStep* step = state.clips.get(); step; step = step->previous.get()) {
        const cairo_path_t* path = step->path.get();
        if (!path || path->status != CAIRO_STATUS_SUCCESS)
            return false;
        double cx = 0, cy = 0, sx = 0, sy = 0;
        bool started = false;
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t* d = &path->data[i];
            double x0 = cx, y0 = cy, x1 = cx, y1 = cy;
            const auto add = [&](const cairo_path_data_t& p) {
                x0 = std::min(x0, p.point.x), y0 = std::min(y0, p.point.y);
                x1 = std::max(x1, p.point.x), y1 = std::max(y1, p.point.y);
            };
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                // The subpath before closes implicitly when filled.
                x0 = std::min(cx, sx), y0 = std::min(cy, sy), x1 = std::max(cx, sx), y1 = std::max(cy, sy);
                if (started && touches(x0, y0, x1, y1))
                    return false;
                started = true;
                cx = sx = d[1].point.x, cy = sy = d[1].point.y;
                continue;
            case CAIRO_PATH_LINE_TO:
                add(d[1]);
                cx = d[1].point.x, cy = d[1].point.y;
                break;
            case CAIRO_PATH_CURVE_TO:
                add(d[1]), add(d[2]), add(d[3]);
                cx = d[3].point.x, cy = d[3].point.y;
                break;
            case CAIRO_PATH_CLOSE_PATH:
                x0 = std::min(cx, sx), y0 = std::min(cy, sy), x1 = std::max(cx, sx), y1 = std::max(cy, sy);
                cx = sx, cy = sy;
                break;
            }
            if (touches(x0, y0, x1, y1))
                return false;
        }
        if (started && touches(std::min(cx, sx), std::min(cy, sy), std::max(cx, sx), std::max(cy, sy)))
            return false;
    }
    // No outline crosses the box, so the whole box is in or out as its centre is.
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    const bool inside = cairo_in_clip(cr, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    cairo_set_matrix(cr, &user);
    return inside;
}

void Context::Impl::clipToBox(const PixelBox& box) {
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(cr);
    cairo_set_matrix(cr, &user);
}

std::uint64_t Context::groupBuffersMade() {
    return OffscreenPool::shared().buffersMade();
}

void Context::Impl::openGroup(const PixelBox* bounds) {
    cairo_t* group = nullptr;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double targetScaleX = 1, targetScaleY = 1;
    cairo_surface_get_device_scale(target, &targetScaleX, &targetScaleY);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE && targetScaleX == 1 &&
        targetScaleY == 1) {
        // The clip in device space: whole-pixel rectangles are set again as they are, any other clip
        // through the clip steps that made it.
        cairo_matrix_t user;
        cairo_get_matrix(cr, &user);
        cairo_identity_matrix(cr);
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        cairo_set_matrix(cr, &user);
        const bool rectangles = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles > 0;
        const bool steps =
            !rectangles && clip->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE && state.clips != nullptr;
        if (rectangles || steps) {
            double offsetX = 0, offsetY = 0;
            cairo_surface_get_device_offset(target, &offsetX, &offsetY);
            // The group covers the clip's extents inside the target, in the target's pixels.
            double x0 = cairo_image_surface_get_width(target), y0 = cairo_image_surface_get_height(target);
            double x1 = 0, y1 = 0;
            if (rectangles) {
                for (int i = 0; i < clip->num_rectangles; ++i) {
                    const auto& r = clip->rectangles[i];
                    x0 = std::min(x0, std::floor(r.x + offsetX));
                    y0 = std::min(y0, std::floor(r.y + offsetY));
                    x1 = std::max(x1, std::ceil(r.x + r.width + offsetX));
                    y1 = std::max(y1, std::ceil(r.y + r.height + offsetY));
                }
            } else {
                x0 = std::floor(cx0 + offsetX);
                y0 = std::floor(cy0 + offsetY);
                x1 = std::ceil(cx1 + offsetX);
                y1 = std::ceil(cy1 + offsetY);
            }
            if (bounds) {
                x0 = std::max(x0, bounds->x0 + offsetX);
                y0 = std::max(y0, bounds->y0 + offsetY);
                x1 = std::min(x1, bounds->x1 + offsetX);
                y1 = std::min(y1, bounds->y1 + offsetY);
            }
            x0 = std::max(x0, 0.0);
            y0 = std::max(y0, 0.0);
            x1 = std::min(x1, double(cairo_image_surface_get_width(target)));
            y1 = std::min(y1, double(cairo_image_surface_get_height(target)));
            cairo_surface_t* surface =
                x1 > x0 && y1 > y0 ? OffscreenPool::shared().take(int(x1 - x0), int(y1 - y0)) : nullptr;
            if (surface) {
                cairo_surface_set_device_offset(surface, offsetX - x0, offsetY - y0);
                group = cairo_create(surface);
                cairo_surface_destroy(surface);
                // What Cairo's group would keep: clip, CTM, line style, fill rule, operator,
                // source and the current path. (The surface's own edges keep drawing inside
                // `bounds`.)
                if (rectangles) {
                    for (int i = 0; i < clip->num_rectangles; ++i) {
                        const auto& r = clip->rectangles[i];
                        cairo_rectangle(group, r.x, r.y, r.width, r.height);
                    }
                    cairo_clip(group);
                } else {
                    std::vector<const ClipStep*> oldestFirst;
                    for (const ClipStep* step = state.clips.get(); step; step = step->previous.get())
                        oldestFirst.push_back(step);
                    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it) {
                        cairo_new_path(group);
                        cairo_append_path(group, (*it)->path.get());
                        cairo_set_fill_rule(group, (*it)->rule);
                        cairo_set_antialias(group, (*it)->antialias);
                        cairo_set_tolerance(group, (*it)->tolerance);
                        cairo_clip(group);
                    }
                }
                cairo_set_matrix(group, &user);
                cairo_set_line_width(group, cairo_get_line_width(cr));
                cairo_set_line_cap(group, cairo_get_line_cap(cr));
                cairo_set_line_join(group, cairo_get_line_join(cr));
                cairo_set_miter_limit(group, cairo_get_miter_limit(cr));
                const int dashes = cairo_get_dash_count(cr);
                if (dashes > 0) {
                    std::vector<double> lengths(std::size_t(dashes), 0);
                    double phase = 0;
                    cairo_get_dash(cr, lengths.data(), &phase);
                    cairo_set_dash(group, lengths.data(), dashes, phase);
                }
                cairo_set_antialias(group, cairo_get_antialias(cr));
                cairo_set_fill_rule(group, cairo_get_fill_rule(cr));
                cairo_set_tolerance(group, cairo_get_tolerance(cr));
                cairo_set_operator(group, cairo_get_operator(cr));
                cairo_set_source(group, cairo_get_source(cr));
                if (cairo_has_current_point(cr)) {
                    cairo_path_t* path = cairo_copy_path(cr);
                    cairo_append_path(group, path);
                    cairo_path_destroy(path);
                }
                if (cairo_status(group) != CAIRO_STATUS_SUCCESS) {
                    cairo_destroy(group);
                    group = nullptr;
                }
            }
        }
        cairo_rectangle_list_destroy(clip);
    }
    if (!group) {
        // Cairo's group covers the clip's extents: a bounding clip keeps it to `bounds`.
        if (bounds) {
            cairo_save(cr);
            cairo_matrix_t user;
            cairo_get_matrix(cr, &user);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, bounds->x0, bounds->y0, bounds->x1 - bounds->x0, bounds->y1 - bounds->y0);
            cairo_clip(cr);
            cairo_set_matrix(cr, &user);
        }
        cairo_push_group(cr);
        enclosing.push_back({nullptr, bounds != nullptr});
        return;
    }
    cairo_new_path(cr);
    enclosing.push_back({cr, false});
    cr = group;
}

cairo_pattern_t* Context::Impl::closeGroup() {
    const Enclosing around = enclosing.empty() ? Enclosing{} : enclosing.back();
    if (!enclosing.empty())
        enclosing.pop_back();
    if (!around.outer) {
        cairo_pattern_t* content = cairo_pop_group(cr);
        if (around.boundSaved)
            cairo_restore(cr);
        return content;
    }
    cairo_t* group = cr;
    cr = around.outer;
    // As with Cairo's group, a path begun inside carries on outside.
    if (cairo_has_current_point(group)) {
        cairo_path_t* path = cairo_copy_path(group);
        cairo_append_path(cr, path);
        cairo_path_destroy(path);
    }
    cairo_surface_t* surface = cairo_get_target(group);
    cairo_surface_flush(surface);
    cairo_pattern_t* content = cairo_pattern_create_for_surface(surface);
    cairo_destroy(group);
    return content;
}

} // namespace gfx
