#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include "GaussianBlur.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace {

int pixels(double points, double scale) {
    const double p = std::ceil(points * scale - 1e-9);
    return p > 0 && p < 1e6 ? int(p) : 0;
}

// Zeroed memory for a temporary buffer, kept by the thread between uses so that it stays mapped. A
// use inside another (the actions of a shadow drawing a layer that has a shadow of its own), and very
// large buffers, get memory of their own.
class ScratchBuffer {
public:
    // Buffers used at the same time take different uses.
    enum class Use { Drawing, Alpha };

    ScratchBuffer(std::size_t size, Use use) {
        constexpr std::size_t kKeptBytes = std::size_t(16) << 20;
        thread_local std::array<std::vector<std::uint8_t>, 2> kept;
        thread_local std::array<bool, 2> busy{};
        const auto slot = std::size_t(use);
        if (!busy[slot] && size <= kKeptBytes) {
            busy[slot] = true;
            m_busy = &busy[slot];
            m_bytes = &kept[slot];
        } else {
            m_bytes = &m_own;
        }
        m_bytes->assign(size, 0);
    }
    ~ScratchBuffer() {
        if (m_busy)
            *m_busy = false;
    }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    std::span<std::uint8_t> bytes() const { return *m_bytes; }

private:
    std::vector<std::uint8_t> m_own;
    std::vector<std::uint8_t>* m_bytes{nullptr};
    bool* m_busy{nullptr};
};

// The alpha bytes of `count` premultiplied BGRA pixels.
void alphaOf(const std::uint8_t* pixels, std::uint8_t* alpha, int count) {
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: each alpha shifted to the bottom of its pixel, then packed down.
    for (; x + 16 <= count; x += 16) {
        const auto* from = reinterpret_cast<const __m128i*>(pixels + std::size_t(x) * 4);
        const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(from), 24);
        const __m128i a1 = _mm_srli_epi32(_mm_loadu_si128(from + 1), 24);
        const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(from + 2), 24);
        const __m128i a3 = _mm_srli_epi32(_mm_loadu_si128(from + 3), 24);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x), packed);
    }
#endif
    for (; x < count; ++x)
        alpha[x] = pixels[std::size_t(x) * 4 + 3];
}

// Premultiplied BGRA pixels of `color` masked by each alpha 0-255, as Cairo masks a solid colour
// onto a cleared target. Null when Cairo fails.
std::optional<std::array<std::uint32_t, 256>> tintTable(const Color& color) {
    std::array<std::uint8_t, 256> alphas{};
    for (int i = 0; i < 256; ++i)
        alphas[std::size_t(i)] = std::uint8_t(i);
    std::array<std::uint32_t, 256> table{};
    cairo_surface_t* mask = cairo_image_surface_create_for_data(alphas.data(), CAIRO_FORMAT_A8, 256, 1, 256);
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(table.data()), CAIRO_FORMAT_ARGB32, 256, 1, 256 * 4);
    const bool ok = cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        const auto c = color.resolved(UserInterfaceStyle::Light).components();
        const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgba(cr, unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_destroy(cr);
        cairo_surface_flush(target);
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(mask);
    if (!ok)
        return std::nullopt;
    return table;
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
    // What the actions draw, as a context's shadow takes it: their alpha. A shadow that changes with
    // every frame (a selection frame while it is pinched) is made anew each time: the scratch
    // memory stays with the thread, mapped already.
    const ScratchBuffer drawnBuffer(std::size_t(w) * h * 4, ScratchBuffer::Use::Drawing);
    const std::span<std::uint8_t> drawn = drawnBuffer.bytes();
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
    const ScratchBuffer alphaBuffer(std::size_t(sw) * sh, ScratchBuffer::Use::Alpha);
    const std::span<std::uint8_t> alpha = alphaBuffer.bytes();
    for (int y = 0; y < h; ++y)
        alphaOf(drawn.data() + std::size_t(y) * w * 4, alpha.data() + std::size_t(y + margin) * sw + margin,
                w);
    if (sigma > 0)
        blur::gaussian(alpha, sw, sh, 1, sigma);
    // Each pixel is the colour masked by its alpha, the same for equal alphas: Cairo masks the 256
    // alphas once and the pixels are looked up, every one written (no buffer to clear first).
    const auto tint = tintTable(color);
    if (!tint)
        return nullptr;
    auto image = Image::fromWriter(Image::Format::BGRA8Premultiplied, w, h, [&](std::span<std::uint8_t> out) {
        auto* to = reinterpret_cast<std::uint32_t*>(out.data());
        const std::uint32_t none = (*tint)[0];
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* from = alpha.data() + std::size_t(y + margin) * sw + margin;
            int x = 0;
            // Most of a shadow around an outline is empty: eight alphas of 0 at a time.
            for (; x + 8 <= w; x += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, from + x, 8);
                if (eight == 0) {
                    std::fill_n(to, 8, none);
                } else {
                    for (int i = 0; i < 8; ++i)
                        to[i] = (*tint)[from[x + i]];
                }
                to += 8;
            }
            for (; x < w; ++x)
                *to++ = (*tint)[from[x]];
        }
    });
    return image ? image->withScale(m_scale, Image::Orientation::Up) : nullptr;
}

} // namespace gfx
