#pragma once

#include "TransformedImagePainter.h"

#include <array>
#include <cstdint>

namespace gfx {

// Fills a rectangle with round corners in one colour over premultiplied BGRA pixels with the OVER
// operator, as pixman blends a solid colour (the same 8-bit rounding), each pixel by how much of it the
// shape covers, told from how far the pixel's centre lies inside the outline. No path, flattening or span
// lists, and a row's pixels that the shape covers whole are blended four at a time: for a small shape
// drawn anew frame after frame it costs a fraction of Cairo's fill, whose edges it meets within a few
// levels. Each pixel depends only on its own place, so painting the target in parts gives the bytes of
// painting it whole.
class RoundedRectPainter {
public:
    using Box = TransformedImagePainter::Box;
    using Target = TransformedImagePainter::Target;

    // The rectangle x0 ≤ x ≤ x1, y0 ≤ y ≤ y1 in target pixels; `radius` in pixels (clamped to half the
    // shorter side); `colour` premultiplied, bytes B, G, R, A.
    RoundedRectPainter(double x0, double y0, double x1, double y1, double radius,
                       std::array<std::uint8_t, 4> colour);

    // The whole pixels the shape may touch.
    Box area() const { return m_area; }
    // Paints the shape's pixels inside `clip` (and the target).
    void paint(const Target& target, const Box& clip) const;

    // The premultiplied 8-bit colour pixman fills with for Cairo's source colour `red`, `green`, `blue`,
    // `alpha` (each 0 to 1).
    static std::array<std::uint8_t, 4> cairoColour(double red, double green, double blue, double alpha);

private:
    // The part of the pixel centred on the point that the shape covers.
    double coverage(double x, double y) const;
    // Where, at height `y`, the points at most `level` outside the outline lie: [left, right] (false when
    // none).
    bool levelSpan(double y, double level, double& left, double& right) const;
    // Blends the colour over a pixel it covers the part `covered` of.
    void blendCovered(std::uint8_t* pixel, double covered) const;
    // Blends the colour over `count` pixels it covers whole.
    void blendWhole(std::uint8_t* pixels, int count) const;

    double m_centreX{0}, m_centreY{0}, m_halfWidth{0}, m_halfHeight{0}, m_radius{0};
    std::uint32_t m_colour{0};
    Box m_area;
};

} // namespace gfx
