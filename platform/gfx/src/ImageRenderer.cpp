#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include "GaussianBlur.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace gfx {

namespace {

int pixels(double points, double scale) {
    const double p = std::ceil(points * scale - 1e-9);
    return p > 0 && p < 1e6 ? int(p) : 0;
}

} // namespace

ImageRenderer::ImageRenderer(Size size, double scale, bool opaque)
    : m_size(size), m_scale(scale > 0 ? scale : 1), m_opaque(opaque) {}

int ImageRenderer::pixelWidth() const {
    return pixels(m_size.width, m_scale);
}
int ImageRenderer::pixelHeight() const {
    return pixels(m_size.height, m_scale);
}

std::shared_ptr<Image> ImageRenderer::image(const std::function<void(Context&)>& actions) const {
    const int w = pixelWidth();
    const int h = pixelHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    std::vector<std::uint8_t> buffer(std::size_t(w) * h * 4, 0);
    if (m_opaque)
        for (std::size_t i = 3; i < buffer.size(); i += 4)
            buffer[i] = 255;
    {
        Context context(buffer.data(), w, h, w * 4, m_scale);
        if (actions)
            actions(context);
    }
    auto image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(buffer), m_opaque);
    return image ? image->withScale(m_scale, Image::Orientation::Up) : nullptr;
}

std::shared_ptr<Image> ImageRenderer::shadow(double blur, const Color& color,
                                             const std::function<void(Context&)>& actions) const {
    const int w = pixelWidth();
    const int h = pixelHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    // What the actions draw, as a context's shadow takes it: their alpha.
    std::vector<std::uint8_t> drawn(std::size_t(w) * h * 4, 0);
    {
        Context context(drawn.data(), w, h, w * 4, m_scale);
        if (actions)
            actions(context);
    }
    // The alpha with room for the blur on every side (A8 rows padded to 4 bytes), blurred and tinted
    // as Context does it, so the pixels are those of a shadow thrown by a context.
    const double sigma = std::max(0.0, blur) * m_scale / 2;
    const int margin = int(std::ceil(sigma * 3)) + 2;
    const int sw = (w + 2 * margin + 3) / 4 * 4;
    const int sh = h + 2 * margin;
    std::vector<std::uint8_t> alpha(std::size_t(sw) * sh, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* from = drawn.data() + std::size_t(y) * w * 4 + 3;
        std::uint8_t* to = alpha.data() + std::size_t(y + margin) * sw + margin;
        for (int x = 0; x < w; ++x)
            to[x] = from[std::size_t(x) * 4];
    }
    if (sigma > 0)
        blur::gaussian(alpha, sw, sh, 1, sigma);
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4, 0);
    cairo_surface_t* mask = cairo_image_surface_create_for_data(alpha.data(), CAIRO_FORMAT_A8, sw, sh, sw);
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(out.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    const bool ok = cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        const auto c = color.resolved(UserInterfaceStyle::Light).components();
        const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgba(cr, unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
        cairo_mask_surface(cr, mask, -margin, -margin);
        cairo_destroy(cr);
        cairo_surface_flush(target);
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(mask);
    if (!ok)
        return nullptr;
    auto image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(out));
    return image ? image->withScale(m_scale, Image::Orientation::Up) : nullptr;
}

} // namespace gfx
