#include "RoundedRectPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

namespace {

constexpr std::uint32_t kRedBlue = 0x00ff00ffu;

// Each byte of `x` times `a` / 255, rounded as pixman rounds.
std::uint32_t multiply(std::uint32_t x, std::uint32_t a) {
    std::uint32_t rb = (x & kRedBlue) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kRedBlue)) >> 8) & kRedBlue;
    std::uint32_t ag = ((x >> 8) & kRedBlue) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & kRedBlue)) & ~kRedBlue;
    return rb | ag;
}

// The bytes in the first and third places of `x` and `y` added, each held at 255.
std::uint32_t addSaturated(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = (x & kRedBlue) + (y & kRedBlue);
    t |= 0x01000100u - ((t >> 8) & kRedBlue);
    return t & kRedBlue;
}

// `source` OVER `target`, premultiplied.
std::uint32_t over(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t under = multiply(target, 255 - (source >> 24));
    return addSaturated(under, source) | (addSaturated(under >> 8, source >> 8) << 8);
}

// Half a pixel's diagonal: no pixel whose centre lies farther from a line reaches it.
constexpr double kReach = 0.7072;

std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

int floorToInt(double v) {
    return int(std::clamp(std::floor(v), -1e9, 1e9));
}
int ceilToInt(double v) {
    return int(std::clamp(std::ceil(v), -1e9, 1e9));
}

} // namespace

RoundedRectPainter::RoundedRectPainter(double x0, double y0, double x1, double y1, double radius,
                                       std::array<std::uint8_t, 4> colour) {
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    m_centreX = (left + right) / 2;
    m_centreY = (top + bottom) / 2;
    m_halfWidth = (right - left) / 2;
    m_halfHeight = (bottom - top) / 2;
    m_radius = std::clamp(radius, 0.0, std::min(m_halfWidth, m_halfHeight));
    m_colour = std::uint32_t(colour[0]) | std::uint32_t(colour[1]) << 8 | std::uint32_t(colour[2]) << 16 |
               std::uint32_t(colour[3]) << 24;
    // The shape covers nothing outside the whole pixels of its bounding box.
    m_area = {floorToInt(left), floorToInt(top), ceilToInt(right), ceilToInt(bottom)};
}

std::array<std::uint8_t, 4> RoundedRectPainter::cairoColour(double red, double green, double blue,
                                                            double alpha) {
    // Cairo keeps premultiplied 16-bit channels; pixman fills with their high bytes.
    const auto channel = [](double v) {
        const auto wide = std::uint16_t(std::clamp(v, 0.0, 1.0) * (65536.0 - 1e-5));
        return std::uint8_t(wide >> 8);
    };
    return {channel(blue * alpha), channel(green * alpha), channel(red * alpha), channel(alpha)};
}

double RoundedRectPainter::coverage(double x, double y) const {
    const double qx = std::abs(x - m_centreX) - (m_halfWidth - m_radius);
    const double qy = std::abs(y - m_centreY) - (m_halfHeight - m_radius);
    // How far the centre lies inside the outline, and the outline's direction there (as a line).
    double inside = 0, across = 1, along = 0;
    if (qx > 0 && qy > 0) {
        const double length = std::sqrt(qx * qx + qy * qy);
        inside = m_radius - length;
        across = std::max(qx, qy) / length;
        along = std::min(qx, qy) / length;
    } else {
        inside = -std::max(qx, qy) + m_radius;
    }
    // The part of the pixel on the inner side of that line.
    const double reach = inside + (across + along) / 2;
    if (reach <= 0)
        return 0;
    if (reach >= across + along)
        return 1;
    if (along < 1e-6)
        return reach / across;
    if (reach < along)
        return reach * reach / (2 * across * along);
    if (reach > across) {
        const double rest = across + along - reach;
        return 1 - rest * rest / (2 * across * along);
    }
    return (reach - along / 2) / across;
}

bool RoundedRectPainter::levelSpan(double y, double level, double& left, double& right) const {
    // The points `level` from the outline form the shape grown (or shrunk) by `level`, its corners' radius
    // with it (down to sharp corners).
    const double halfWidth = m_halfWidth + level, halfHeight = m_halfHeight + level;
    const double radius = std::max(m_radius + level, 0.0);
    const double dy = std::abs(y - m_centreY);
    if (halfWidth < 0 || dy > halfHeight)
        return false;
    const double corner = dy - (halfHeight - radius);
    const double inset =
        corner > 0 ? radius - std::sqrt(std::max(0.0, radius * radius - corner * corner)) : 0;
    left = m_centreX - halfWidth + inset;
    right = m_centreX + halfWidth - inset;
    return left <= right;
}

void RoundedRectPainter::paint(const Target& target, const Box& clip) const {
    const int x0 = std::max({clip.x0, m_area.x0, 0});
    const int x1 = std::min({clip.x1, m_area.x1, target.width});
    const int y0 = std::max({clip.y0, m_area.y0, 0});
    const int y1 = std::min({clip.y1, m_area.y1, target.height});
    if (x0 >= x1 || y0 >= y1 || m_colour == 0)
        return;
    // A pixel is covered as by the straight line along the outline nearest its centre: exact along upright
    // and level sides, within a few thousandths of the covered area on the arcs of all but the smallest
    // corners. Pixels whose centres lie farther from the outline than a pixel's half diagonal are covered
    // whole or not at all.
    for (int y = y0; y < y1; ++y) {
        const double centreY = y + 0.5;
        double outerLeft = 0, outerRight = 0;
        if (!levelSpan(centreY, kReach, outerLeft, outerRight))
            continue;
        const int from = std::max(x0, floorToInt(outerLeft - 0.5));
        const int to = std::min(x1, ceilToInt(outerRight - 0.5) + 1);
        if (from >= to)
            continue;
        double innerLeft = 0, innerRight = 0;
        int whole0 = from, whole1 = from;
        if (levelSpan(centreY, -kReach, innerLeft, innerRight)) {
            whole0 = std::clamp(ceilToInt(innerLeft - 0.5), from, to);
            whole1 = std::clamp(floorToInt(innerRight - 0.5) + 1, whole0, to);
        }
        std::uint8_t* line = target.pixels + std::ptrdiff_t(y) * target.stride;
        for (int x = from; x < whole0; ++x)
            blendCovered(line + x * 4, coverage(x + 0.5, centreY));
        blendWhole(line + whole0 * 4, whole1 - whole0);
        for (int x = whole1; x < to; ++x)
            blendCovered(line + x * 4, coverage(x + 0.5, centreY));
    }
}

void RoundedRectPainter::blendCovered(std::uint8_t* pixel, double covered) const {
    const auto c = std::uint32_t(std::clamp(covered, 0.0, 1.0) * 255 + 0.5);
    if (c == 0)
        return;
    const std::uint32_t source = c == 255 ? m_colour : multiply(m_colour, c);
    store(pixel, over(source, load(pixel)));
}

void RoundedRectPainter::blendWhole(std::uint8_t* pixels, int count) const {
    // Four pixels at a time in 16-bit lanes: the same arithmetic as over() for each byte, whose sums
    // stay within a byte for premultiplied pixels.
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Lanes = std::uint16_t __attribute__((vector_size(32)));
    const std::uint16_t keep = std::uint16_t(255 - (m_colour >> 24));
    Lanes colour;
    for (int i = 0; i < 16; ++i)
        colour[i] = std::uint16_t((m_colour >> (8 * (i % 4))) & 0xff);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        Bytes bytes;
        std::memcpy(&bytes, pixels + x * 4, 16);
        Lanes t = __builtin_convertvector(bytes, Lanes) * keep + 128;
        t = (t + (t >> 8)) >> 8;
        t += colour;
        bytes = __builtin_convertvector(t, Bytes);
        std::memcpy(pixels + x * 4, &bytes, 16);
    }
    for (; x < count; ++x)
        store(pixels + x * 4, over(m_colour, load(pixels + x * 4)));
}

} // namespace gfx
