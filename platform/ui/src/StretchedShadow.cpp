/*
 * Cuts a shadow image into a three by three grid and draws it again around rectangles of other
 * sizes. make finds the cuts in whole pixels, trims each cell to the pixels with alpha and keeps
 * margins and corner sizes in points. draw lays the same grid around the new rectangle and places
 * each piece by its fractions of the cell, so the corners keep their size and only the cells
 * between them stretch. After make nothing in the object changes; draw only reads it.
 */
#include "StretchedShadow.h"

#include <gfx/Context.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace ui {

namespace {

// An edge's lengths are at most this many times its thickness, and at most this many.
constexpr double kEdgeLength = 6;
// The cap on parts wins over the length: past 64 * 6 = 384 thicknesses, each part grows longer
// than kEdgeLength allows.
constexpr int kMostParts = 64;

// The pixels of a cell of a premultiplied image `width` pixels wide that hold ink; null when none do.
gfx::Rect inkIn(std::span<const std::uint8_t> pixels, int width, int x0, int y0, int x1, int y1) {
    // The bounds start inside out, so a cell without ink ends with left >= right and is told apart
    // below.
    int left = x1, top = y1, right = x0, bottom = y0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(width) * 4;
        for (int x = x0; x < x1; ++x) {
            // The fourth byte of a BGRA pixel is its alpha; with premultiplied colour, zero alpha
            // adds nothing to the picture.
            if (row[std::size_t(x) * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            // The right and bottom bounds are exclusive: ink in column 5 alone gives left 5, right
            // 6 and width 1.
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (left >= right || top >= bottom)
        return gfx::Rect::null();
    return {double(left), double(top), double(right - left), double(bottom - top)};
}

} // namespace

std::optional<StretchedShadow> StretchedShadow::make(std::shared_ptr<const gfx::Image> image,
                                                     const gfx::Rect& area, const gfx::Rect& rect,
                                                     double reach) {
    // inkIn reads four bytes a pixel with alpha last, so other formats are refused; an empty area
    // would make the scales below divide by zero.
    if (!image || image->format() != gfx::Image::Format::BGRA8Premultiplied || area.isNull() ||
        area.isEmpty())
        return std::nullopt;
    const int w = image->pixelWidth();
    const int h = image->pixelHeight();
    const double sx = w / area.width();
    const double sy = h / area.height();
    // The edges between the corners, in whole pixels of the image.
    const int x1 = int(std::floor((rect.minX() + reach - area.minX()) * sx));
    // Rounding down at the near cut and up at the far one gives split pixels to the middle. For an
    // area from -10 to 70, a rect from 0 to 60, reach 8 and 2 pixels a point, the cuts are 36 and
    // 124 of 160.
    const int x2 = int(std::ceil((rect.maxX() - reach - area.minX()) * sx));
    const int y1 = int(std::floor((rect.minY() + reach - area.minY()) * sy));
    const int y2 = int(std::ceil((rect.maxY() - reach - area.minY()) * sy));
    // The strict order leaves each cell at least one pixel wide and high, which the divisions by
    // cell size below need.
    if (!(0 < x1 && x1 < x2 && x2 < w && 0 < y1 && y1 < y2 && y2 < h))
        return std::nullopt;
    StretchedShadow shadow;
    const int xs[] = {0, x1, x2, w};
    const int ys[] = {0, y1, y2, h};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const gfx::Rect ink = inkIn(image->pixels(), w, xs[column], ys[row], xs[column + 1], ys[row + 1]);
            // The slot keeps its null image, by which draw knows to skip it.
            if (ink.isNull())
                continue;
            auto piece = image->cropped(ink);
            if (!piece)
                continue;
            // Ink from pixel 9 to 36 of a cell 36 wide is stored as start 0.25 and width 0.75.
            const double cellWidth = xs[column + 1] - xs[column];
            const double cellHeight = ys[row + 1] - ys[row];
            shadow.m_pieces[std::size_t(row * 3 + column)] = {
                std::move(piece),
                {(ink.minX() - xs[column]) / cellWidth, (ink.minY() - ys[row]) / cellHeight,
                 ink.width() / cellWidth, ink.height() / cellHeight}};
        }
    shadow.m_left = rect.minX() - area.minX();
    shadow.m_top = rect.minY() - area.minY();
    shadow.m_right = area.maxX() - rect.maxX();
    shadow.m_bottom = area.maxY() - rect.maxY();
    // The sizes come from the rounded cuts, not from reach, so corners are drawn at the image's
    // own scale: 36 pixels at 2 a point give 18 points.
    shadow.m_cornerLeft = x1 / sx;
    shadow.m_cornerTop = y1 / sy;
    shadow.m_cornerRight = (w - x2) / sx;
    shadow.m_cornerBottom = (h - y2) / sy;
    return shadow;
}

bool StretchedShadow::draw(gfx::Context& context, const gfx::Rect& rect, gfx::Point offset) const {
    // With margins of 10 and corners of 18, a rect from 0 to 100 gives grid lines at -10, 8, 92
    // and 110.
    const double xs[] = {rect.minX() - m_left + offset.x, rect.minX() - m_left + m_cornerLeft + offset.x,
                         rect.maxX() + m_right - m_cornerRight + offset.x, rect.maxX() + m_right + offset.x};
    const double ys[] = {rect.minY() - m_top + offset.y, rect.minY() - m_top + m_cornerTop + offset.y,
                         rect.maxY() + m_bottom - m_cornerBottom + offset.y,
                         rect.maxY() + m_bottom + offset.y};
    // Corners may touch, which leaves a middle cell of zero size that the loop skips, but they may
    // not overlap.
    if (!(xs[1] <= xs[2] && ys[1] <= ys[2]))
        return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const Piece& piece = m_pieces[std::size_t(row * 3 + column)];
            const double width = xs[column + 1] - xs[column];
            const double height = ys[row + 1] - ys[row];
            if (!piece.image || width <= 0 || height <= 0)
                continue;
            const gfx::Rect placed{xs[column] + piece.within.minX() * width,
                                   ys[row] + piece.within.minY() * height, piece.within.width() * width,
                                   piece.within.height() * height};
            // An edge, alike all along, goes in short lengths: a turned picture is drawn over the box
            // around it, which for a long thin edge is mostly empty.
            const bool across = row == 1 && column != 1;
            const bool along = column == 1 && row != 1;
            const double length = along ? placed.width() : across ? placed.height() : 0;
            const double thickness = along ? placed.height() : placed.width();
            // An edge 200 long and 10 thick gets ceil(200 / 60) = 4 parts of 50; corners and the
            // centre have length 0 and are drawn once.
            const int parts =
                length > 0 ? std::clamp(int(std::ceil(length / (kEdgeLength * thickness))), 1, kMostParts)
                           : 1;
            for (int part = 0; part < parts; ++part) {
                const double from = double(part) / parts;
                const double to = double(part + 1) / parts;
                // Each part shows the whole piece, not a slice of it, which relies on edges being
                // alike along their length.
                context.drawImage(*piece.image,
                                  along    ? gfx::Rect{placed.minX() + placed.width() * from, placed.minY(),
                                                    placed.width() * (to - from), placed.height()}
                                  : across ? gfx::Rect{placed.minX(), placed.minY() + placed.height() * from,
                                                       placed.width(), placed.height() * (to - from)}
                                           : placed);
            }
        }
    return true;
}

} // namespace ui
