#include "StretchedShadow.h"

#include <gfx/Context.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

bool hasInk(const gfx::Image& image) {
    const auto pixels = image.pixels();
    return std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b != 0; });
}

} // namespace

std::optional<StretchedShadow> StretchedShadow::make(std::shared_ptr<const gfx::Image> image,
                                                     const gfx::Rect& area, const gfx::Rect& rect,
                                                     double reach) {
    if (!image || area.isNull() || area.isEmpty())
        return std::nullopt;
    const int w = image->pixelWidth();
    const int h = image->pixelHeight();
    const double sx = w / area.width();
    const double sy = h / area.height();
    // The edges between the corners, in whole pixels of the image.
    const int x1 = int(std::floor((rect.minX() + reach - area.minX()) * sx));
    const int x2 = int(std::ceil((rect.maxX() - reach - area.minX()) * sx));
    const int y1 = int(std::floor((rect.minY() + reach - area.minY()) * sy));
    const int y2 = int(std::ceil((rect.maxY() - reach - area.minY()) * sy));
    if (!(0 < x1 && x1 < x2 && x2 < w && 0 < y1 && y1 < y2 && y2 < h))
        return std::nullopt;
    StretchedShadow shadow;
    const int xs[] = {0, x1, x2, w};
    const int ys[] = {0, y1, y2, h};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            auto piece = image->cropped({double(xs[column]), double(ys[row]),
                                         double(xs[column + 1] - xs[column]), double(ys[row + 1] - ys[row])});
            if (!piece || !hasInk(*piece))
                continue;
            shadow.m_pieces[std::size_t(row * 3 + column)] = std::move(piece);
        }
    shadow.m_left = rect.minX() - area.minX();
    shadow.m_top = rect.minY() - area.minY();
    shadow.m_right = area.maxX() - rect.maxX();
    shadow.m_bottom = area.maxY() - rect.maxY();
    shadow.m_cornerLeft = x1 / sx;
    shadow.m_cornerTop = y1 / sy;
    shadow.m_cornerRight = (w - x2) / sx;
    shadow.m_cornerBottom = (h - y2) / sy;
    return shadow;
}

bool StretchedShadow::draw(gfx::Context& context, const gfx::Rect& rect, gfx::Point offset) const {
    const double xs[] = {rect.minX() - m_left + offset.x, rect.minX() - m_left + m_cornerLeft + offset.x,
                         rect.maxX() + m_right - m_cornerRight + offset.x, rect.maxX() + m_right + offset.x};
    const double ys[] = {rect.minY() - m_top + offset.y, rect.minY() - m_top + m_cornerTop + offset.y,
                         rect.maxY() + m_bottom - m_cornerBottom + offset.y,
                         rect.maxY() + m_bottom + offset.y};
    if (!(xs[1] <= xs[2] && ys[1] <= ys[2]))
        return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const auto& piece = m_pieces[std::size_t(row * 3 + column)];
            if (!piece || xs[column + 1] <= xs[column] || ys[row + 1] <= ys[row])
                continue;
            context.drawImage(*piece,
                              {xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]});
        }
    return true;
}

} // namespace ui
