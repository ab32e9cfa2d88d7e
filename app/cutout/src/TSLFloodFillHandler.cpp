/*
 * Removes a connected region around a touched point and returns the result as a mask image. The
 * constructor keeps a reduced copy of the photo and its scale, and each call maps the point into
 * that copy and fills a new mask. The copy is only read, so one fill does not affect the next. A
 * null result means that nothing was removed.
 */
#include <cutout/TSLFloodFillHandler.h>

#include "ReducedCopy.h"

#include <gfx/Image.h>
#include <tesselo/flood_fill.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cutout {

TSLFloodFillHandler::TSLFloodFillHandler(const gfx::Image& image) {
    auto copy = ReducedCopy::of(image);
    // An empty copy leaves the buffer empty, and every later fill then returns null.
    if (copy.empty())
        return;
    m_scale = copy.scale;
    m_imageData = SegMat::ImageBuffer(copy.width, copy.height, 4);
    std::copy(copy.pixels.begin(), copy.pixels.end(), m_imageData.pixels().begin());
}

SegMat::ImageBuffer TSLFloodFillHandler::mask() const {
    return SegMat::ImageBuffer(m_imageData.width(), m_imageData.height(), 1);
}

std::shared_ptr<gfx::Image> TSLFloodFillHandler::floodFillStartPoint(gfx::Point point, int diff,
                                                                     int radius) const {
    if (m_imageData.empty())
        return nullptr;
    const double x = point.x * m_scale, y = point.y * m_scale;
    const int width = m_imageData.width(), height = m_imageData.height();
    // Checked before the conversion, so that far-away or non-finite points cannot overflow it.
    if (!(x > -1 && y > -1 && x < width && y < height))
        return nullptr;
    // The conversion cuts towards zero, so -0.5 lands on pixel 0, while -1 has already been
    // refused.
    const TESSELO::Point seed{static_cast<int>(x), static_cast<int>(y)};
    if (seed.x < 0 || seed.y < 0)
        return nullptr;
    const auto pixels = m_imageData.pixels();
    // A fully transparent start has nothing to remove. In a copy 100 wide, the alpha of pixel (3,
    // 2) is at (2 * 100 + 3) * 4 + 3 = 815.
    if (pixels[(std::size_t(seed.y) * width + seed.x) * 4 + 3] == 0)
        return nullptr;

    auto fillMask = mask();
    TESSELO::Rect bounds{};
    // The radius is scaled like the point: at a scale of 0.5, a radius of 21 becomes 10.
    const int filled = TESSELO::flood_fill(m_imageData.imageData(), fillMask.imageData(), seed, bounds,
                                           static_cast<int>(m_scale * radius), diff);
    if (filled == 0)
        return nullptr;
    // Opaque white with the region cut out; premultiplied, so each byte is the alpha.
    const auto region = fillMask.pixels();
    std::vector<std::uint8_t> result(region.size() * 4);
    for (std::size_t i = 0; i < region.size(); ++i)
        std::memset(&result[i * 4], 255 - region[i], 4);
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(result));
}

} // namespace cutout
