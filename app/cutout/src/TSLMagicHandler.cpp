/*
 * Grows a region from a touched point within a radius and returns a mask image with that region
 * removed. The constructor packs a reduced copy of the photo into one 32-bit value per pixel,
 * which the region search reads. Each call works on its own result buffer, so calls do not build
 * on each other.
 */
#include <cutout/TSLMagicHandler.h>

#include "MagicRegionGrow.h"
#include "ReducedCopy.h"

#include <gfx/Image.h>

#include <cstring>

namespace cutout {

TSLMagicHandler::TSLMagicHandler(const gfx::Image& image) {
    auto copy = ReducedCopy::of(image);
    if (copy.empty())
        return;
    m_scale = copy.scale;
    m_width = copy.exactWidth;
    m_height = copy.exactHeight;
    m_srcDataPointer.resize(copy.pixels.size() / 4);
    for (std::size_t i = 0; i < m_srcDataPointer.size(); ++i) {
        const auto* p = &copy.pixels[i * 4];
        // Shifts fix the order whatever the machine's byte order: bytes 1, 2, 3, 4 become
        // 0x04030201.
        m_srcDataPointer[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                              std::uint32_t(p[3]) << 24;
    }
}

std::shared_ptr<gfx::Image> TSLMagicHandler::magicStartPoint(gfx::Point point, int radius) const {
    if (m_srcDataPointer.empty())
        return nullptr;
    const double x = point.x * m_scale, y = point.y * m_scale;
    // Written as a negated condition so that a NaN coordinate, for which every comparison is
    // false, is refused too.
    if (!(x >= 0 && y >= 0 && x < m_width && y < m_height))
        return nullptr;
    const int width = static_cast<int>(m_width), height = static_cast<int>(m_height);
    // Starts with every pixel kept; the search marks what to remove, and only the low byte of each
    // value is used below.
    std::vector<std::uint32_t> result(m_srcDataPointer.size(), 0xFFFFFFFFu);
    if (!magicRegionGrow(m_srcDataPointer, result, width, height, static_cast<int>(x), static_cast<int>(y),
                         static_cast<int>(m_scale * radius)))
        return nullptr;
    // White kept, transparent removed; premultiplied, so a removed pixel is all zeros.
    std::vector<std::uint8_t> pixels(result.size() * 4);
    for (std::size_t i = 0; i < result.size(); ++i)
        std::memset(&pixels[i * 4], result[i] & 0xFF, 4);
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(pixels));
}

} // namespace cutout
