#pragma once

#include <gfx/Forward.h>
#include <gfx/Point.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace cutout {

// The magic tool's region finder: built once on the current cut-out (a copy reduced to fit 512 × 512,
// never enlarged), then asked once per finger move. Calls are independent; one thread at a time.
class TSLMagicHandler {
public:
    // An empty handler: every call answers none.
    TSLMagicHandler() = default;
    explicit TSLMagicHandler(const gfx::Image& image);
    virtual ~TSLMagicHandler() = default;

    // The area to remove for a brush of `radius` (image pixels) at `point` (image pixels): an image of
    // the reduced size, opaque white where kept and transparent where removed (alpha only 0 or 255),
    // scale 1. None for a point outside the image or on a transparent pixel.
    std::shared_ptr<gfx::Image> magicStartPoint(gfx::Point point, int radius) const;

    double scale() const { return m_scale; }
    double width() const { return m_width; }
    double height() const { return m_height; }

private:
    double m_scale{0};
    double m_width{0};
    double m_height{0};
    // The reduced copy as 32-bit words: red the lowest byte, alpha (premultiplied) the highest.
    std::vector<std::uint32_t> m_srcDataPointer;
};

} // namespace cutout
