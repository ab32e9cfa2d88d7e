#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <cmath>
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

} // namespace gfx
