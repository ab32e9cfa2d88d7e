/*
 * Finds which device pixels a scaled draw of a mostly transparent picture can touch. Construction
 * scans the pixels once and keeps a column span per row; later queries read only those spans and
 * map them to rectangles. Bands come out from top to bottom, and adjoining ones with equal sides
 * are merged.
 */
#include "PictureInk.h"

#include <gfx/Image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

PictureInk::PictureInk(const gfx::Image& picture) : m_width(std::max(0, picture.pixelWidth())) {
    const int h = std::max(0, picture.pixelHeight());
    m_rows.resize(std::size_t(h));
    const std::uint8_t* bytes = picture.pixels().data();
    const std::size_t stride = picture.bytesPerRow();
    // In premultiplied data a fully transparent pixel is zero in all four bytes, so the test does
    // not depend on channel order.
    const auto clear = [](const std::uint8_t* p) { return (p[0] | p[1] | p[2] | p[3]) == 0; };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bytes + std::size_t(y) * stride;
        int first = 0;
        while (first < m_width && clear(row + std::size_t(first) * 4))
            ++first;
        int last = m_width;
        // Stopping at first gives a clear row an empty span. In a row 5 wide with ink in columns 1
        // and 3 the span is {1, 4}.
        while (last > first && clear(row + std::size_t(last - 1) * 4))
            --last;
        m_rows[std::size_t(y)] = {first, last};
    }
}

std::vector<gfx::Rect> PictureInk::bands(const gfx::AffineTransform& toDevice) const {
    // Few enough bands that compositing them costs little more than one rectangle.
    constexpr int kBandRows = 16;
    const int h = int(m_rows.size());
    const double a = toDevice.a, d = toDevice.d, tx = toDevice.tx, ty = toDevice.ty;
    std::vector<gfx::Rect> bands;
    // The negated comparisons reject NaN as well as zero and negative scales.
    if (h == 0 || !(a > 0) || !(d > 0) || !std::isfinite(tx) || !std::isfinite(ty))
        return bands;
    constexpr double kLimit = 1e7;
    const double top = std::floor(ty) - 1;
    const double bottom = std::ceil(ty + d * h) + 1;
    // The limit keeps the conversions to int below in range.
    if (!(top > -kLimit) || !(bottom < kLimit))
        return bands;
    for (int y = int(top); y < int(bottom); y += kBandRows) {
        const int end = std::min(int(bottom), y + kBandRows);
        // The picture rows the band's pixel centres sample (each between two rows), a row more either way.
        const int from = int(std::clamp(std::floor((y + 0.5 - ty) / d - 0.5) - 1, 0.0, double(h - 1)));
        // With scale 2 and no move, the first band covers device rows -1 to 14 and reads picture
        // rows 0 to 8, if there are that many.
        const int to = int(std::clamp(std::floor((end - 0.5 - ty) / d - 0.5) + 2, 0.0, double(h - 1)));
        int x0 = m_width, x1 = 0;
        for (int r = from; r <= to; ++r) {
            const auto [first, last] = m_rows[std::size_t(r)];
            if (first < last) {
                x0 = std::min(x0, first);
                x1 = std::max(x1, last);
            }
        }
        if (x0 >= x1)
            continue;
        // Device pixels whose samples reach those columns (each between two of them), a pixel more.
        const double left = std::floor(tx + a * (x0 - 1.5)) - 1;
        const double right = std::ceil(tx + a * (x1 + 0.5)) + 1;
        if (!bands.empty() && bands.back().minX() == left && bands.back().maxX() == right &&
            bands.back().maxY() == y) {
            bands.back().size.height += end - y;
            continue;
        }
        bands.push_back({left, double(y), right - left, double(end - y)});
    }
    return bands;
}

} // namespace ui
