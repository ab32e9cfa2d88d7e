#include "StretchedMask.h"

#include <gfx/AffineTransform.h>
#include <gfx/Image.h>
#include <gfx/RowThreads.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace foundation {

namespace {

using Fixed = std::int64_t;

constexpr Fixed kOne = 1 << 16;
constexpr Fixed kHalf = kOne / 2;
// Bilinear weights are in 128ths.
constexpr int kWeightBits = 7;

// 16.16 fixed point, rounded to nearest (ties to even), as the drawing layer converts positions.
std::optional<Fixed> toFixed(double v) {
    const double scaled = std::nearbyint(v * double(kOne));
    if (!(std::abs(scaled) < 2147483647.0))
        return std::nullopt;
    return Fixed(scaled);
}

// A scale-and-translate mapping from canvas to mask coordinates in fixed point, and whether the
// mask is sampled at the nearest pixel (a scale within a hair of 1 on a whole-pixel offset, which
// drawing takes for a 1:1 copy) rather than bilinearly.
struct Mapping {
    Fixed fxx, fyy, fx0, fy0;
    bool nearest;
};

// One coordinate through the fixed-point mapping: a whole part and a 16-bit fraction multiplied
// separately, the fraction's product rounded (the drawing layer's point transform).
Fixed mapFixed(Fixed scale, Fixed offset, Fixed v) {
    const Fixed whole = scale * (v >> 16) + offset;
    const Fixed fraction = scale * (v & 0xffff);
    return whole + ((fraction + 0x8000) >> 16);
}

// The drawing layer rounds the mapping's factors to fixed point, then moves its offsets so that the
// point at the canvas centre lands where the exact mapping puts it (up to five corrections), unless
// the mapping keeps the scale within a hair of 1.
std::optional<Mapping> fixedMapping(double xx, double yy, double x0, double y0, double xc, double yc) {
    const auto fxx = toFixed(xx), fyy = toFixed(yy), fx0 = toFixed(x0), fy0 = toFixed(y0);
    if (!fxx || !fyy || !fx0 || !fy0)
        return std::nullopt;
    constexpr double kNearUnity = 1.0 / 256;
    const double det = xx * yy;
    const bool unityScale = std::abs(det * det - 1.0) < kNearUnity;
    // Whole pixels as the drawing layer's 24.8 fixed point sees them.
    auto whole = [](double v) { return std::nearbyint(v * 256) == std::nearbyint(v) * 256; };
    Mapping m{*fxx, *fyy, *fx0, *fy0, unityScale && whole(x0) && whole(y0)};
    if (unityScale)
        return m;
    if (xx == 0 || yy == 0)
        return m;
    // The exact inverse of a scale and translation.
    double ixx = 1, iyy = 1, ix0 = -x0, iy0 = -y0;
    if (xx != 1.) {
        ixx = 1. / xx;
        ix0 *= ixx;
    }
    if (yy != 1.) {
        iyy = 1. / yy;
        iy0 *= iyy;
    }
    const auto fxc = toFixed(xc), fyc = toFixed(yc);
    if (!fxc || !fyc)
        return m;
    for (int i = 0; i < 5; ++i) {
        const Fixed px = mapFixed(m.fxx, m.fx0, *fxc);
        const Fixed py = mapFixed(m.fyy, m.fy0, *fyc);
        if (px != Fixed(std::int32_t(px)) || py != Fixed(std::int32_t(py)))
            return m;
        double x = double(px) / double(kOne);
        double y = double(py) / double(kOne);
        x = ixx * x + ix0 - xc;
        y = iyy * y + iy0 - yc;
        const auto dx = toFixed(xx * x), dy = toFixed(yy * y);
        if (!dx || !dy)
            return std::nullopt;
        m.fx0 -= *dx;
        m.fy0 -= *dy;
        if (*dx == 0 && *dy == 0)
            break;
    }
    return m;
}

// Where one canvas column or row samples the mask: the two mask pixels (edges repeated) and the
// upper one's weight in 128ths.
struct Sample {
    int low, high, weight;
};

std::vector<Sample> samples(int canvasLength, int maskLength, Fixed scale, Fixed offset, bool nearest) {
    std::vector<Sample> out(static_cast<std::size_t>(canvasLength));
    for (int i = 0; i < canvasLength; ++i) {
        const Fixed centre = mapFixed(scale, offset, (Fixed(i) << 16) + kHalf);
        if (nearest) {
            // The pixel the centre falls in; a centre on an edge belongs to the pixel before it.
            const int at = int(std::clamp<Fixed>((centre - 1) >> 16, 0, maskLength - 1));
            out[std::size_t(i)] = {at, at, 0};
            continue;
        }
        const Fixed at = centre - kHalf;
        const int weight = int((at >> (16 - kWeightBits)) & ((1 << kWeightBits) - 1));
        const Fixed whole = at >> 16;
        out[std::size_t(i)] = {int(std::clamp<Fixed>(whole, 0, maskLength - 1)),
                               int(std::clamp<Fixed>(whole + 1, 0, maskLength - 1)), weight};
    }
    return out;
}

// c × a / 255 rounded to nearest, for bytes.
inline std::uint8_t scaled(unsigned c, unsigned a) {
    const unsigned t = c * a + 0x80;
    return std::uint8_t((t + (t >> 8)) >> 8);
}

} // namespace

std::shared_ptr<gfx::Image> StretchedMask::apply(const gfx::Image& image, const gfx::Image& mask) {
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    const int maskWidth = mask.pixelWidth();
    const int maskHeight = mask.pixelHeight();
    if (width <= 0 || height <= 0 || maskWidth <= 0 || maskHeight <= 0)
        return nullptr;
    // The mapping exactly as drawing builds it: the mask's pixels onto the canvas rectangle, inverted.
    const gfx::AffineTransform toCanvas = gfx::AffineTransform{}
                                              .concatenating(gfx::AffineTransform::scale(
                                                  double(width) / maskWidth, double(height) / maskHeight))
                                              .concatenating(gfx::AffineTransform::translation(0, 0));
    // Drawn at under half size on both axes, drawing reads a reduced copy of the mask.
    if (!(std::max(std::abs(toCanvas.a), std::abs(toCanvas.d)) > 0.5 + 1e-9))
        return nullptr;
    const gfx::AffineTransform toMask = toCanvas.inverted().concatenating(gfx::AffineTransform::scale(1, 1));
    if (toMask.b != 0 || toMask.c != 0)
        return nullptr;
    const auto mapping = fixedMapping(toMask.a, toMask.d, toMask.tx, toMask.ty, width / 2., height / 2.);
    if (!mapping)
        return nullptr;

    const auto photo = image.drawable();
    const auto stencil = mask.drawable();
    if (!photo || !stencil)
        return nullptr;
    // Opaque images are drawn as colour only: their alpha reads as 255.
    const std::uint32_t photoAlpha = photo->isOpaque() ? 0xff000000u : 0;
    const bool maskOpaque = stencil->isOpaque();
    const auto columns = samples(width, maskWidth, mapping->fxx, mapping->fx0, mapping->nearest);
    const auto rows = samples(height, maskHeight, mapping->fyy, mapping->fy0, mapping->nearest);
    const std::size_t rowBytes = std::size_t(width) * 4;

    return gfx::Image::fromWriter(
        gfx::Image::Format::BGRA8Premultiplied, width, height, [&](std::span<std::uint8_t> out) {
            gfx::forEachRowRange(height, [&](int y0, int y1) {
                // One mask row blended down, per canvas row, in 128ths.
                std::vector<unsigned> blended(static_cast<std::size_t>(maskWidth));
                for (int y = y0; y < y1; ++y) {
                    const Sample& r = rows[std::size_t(y)];
                    const std::uint8_t* top = stencil->row(r.low) + 3;
                    const std::uint8_t* bottom = stencil->row(r.high) + 3;
                    for (int i = 0; i < maskWidth; ++i)
                        blended[std::size_t(i)] = maskOpaque
                                                      ? 255u << kWeightBits
                                                      : top[4 * i] * unsigned((1 << kWeightBits) - r.weight) +
                                                            bottom[4 * i] * unsigned(r.weight);
                    const std::uint8_t* in = photo->row(y);
                    std::uint8_t* o = out.data() + rowBytes * std::size_t(y);
                    for (int x = 0; x < width; ++x) {
                        const Sample& c = columns[std::size_t(x)];
                        const unsigned alpha =
                            (blended[std::size_t(c.low)] * unsigned((1 << kWeightBits) - c.weight) +
                             blended[std::size_t(c.high)] * unsigned(c.weight)) >>
                            (2 * kWeightBits);
                        std::uint32_t p;
                        std::memcpy(&p, in + 4 * x, 4);
                        p |= photoAlpha;
                        // Masks are mostly fully kept or fully cleared; both scale exactly to the
                        // pixel itself and to zero.
                        if (alpha == 255) {
                            std::memcpy(o + 4 * x, &p, 4);
                        } else if (alpha == 0) {
                            std::memset(o + 4 * x, 0, 4);
                        } else {
                            for (int k = 0; k < 4; ++k)
                                o[4 * x + k] = scaled((p >> (8 * k)) & 0xff, alpha);
                        }
                    }
                }
            });
        });
}

} // namespace foundation
