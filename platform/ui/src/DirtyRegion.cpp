/*
 * Collects changed pixels as disjoint rectangles by cutting from each new rectangle what is
 * already held and storing the remainder. Because nothing overlaps, the area is a plain sum of the
 * stored sizes.
 */
#include "DirtyRegion.h"

namespace ui {

namespace {

// The parts of `a` outside `b`: up to four rectangles (bands above and below, then sides).
void subtract(const gfx::Rect& a, const gfx::Rect& b, std::vector<gfx::Rect>& out) {
    gfx::Rect overlap = a.intersection(b);
    if (overlap.isNull() || overlap.isEmpty()) {
        out.push_back(a);
        return;
    }
    // The bands take the full width and the sides just the overlap's height, so no corner is
    // counted twice. Cutting a 4 by 4 hole at (2, 2) from a 10 by 10 square gives 20 + 40 + 8 + 16
    // = 84 pixels.
    if (overlap.minY() > a.minY())
        out.push_back({a.minX(), a.minY(), a.width(), overlap.minY() - a.minY()});
    if (overlap.maxY() < a.maxY())
        out.push_back({a.minX(), overlap.maxY(), a.width(), a.maxY() - overlap.maxY()});
    if (overlap.minX() > a.minX())
        out.push_back({a.minX(), overlap.minY(), overlap.minX() - a.minX(), overlap.height()});
    if (overlap.maxX() < a.maxX())
        out.push_back({overlap.maxX(), overlap.minY(), a.maxX() - overlap.maxX(), overlap.height()});
}

} // namespace

void DirtyRegion::add(const gfx::Rect& rect) {
    if (rect.isNull() || rect.isEmpty())
        return;
    gfx::Rect clipped = rect.integral().intersection(m_frame);
    if (clipped.isNull() || clipped.isEmpty())
        return;
    std::vector<gfx::Rect> pieces{clipped};
    // Whatever survives one stored rectangle is cut by the next; if nothing survives, the region
    // stays unchanged.
    for (const auto& existing : m_rects) {
        std::vector<gfx::Rect> rest;
        for (const auto& piece : pieces)
            subtract(piece, existing, rest);
        pieces = std::move(rest);
        if (pieces.empty())
            return;
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

double DirtyRegion::area() const {
    double total = 0;
    for (const auto& r : m_rects)
        total += r.width() * r.height();
    return total;
}

double DirtyRegion::areaWith(const gfx::Rect& rect) const {
    DirtyRegion copy = *this;
    copy.add(rect);
    return copy.area();
}

gfx::Rect DirtyRegion::bounds() const {
    // Starting from null rather than a zero rectangle keeps the origin out of the result.
    gfx::Rect all = gfx::Rect::null();
    for (const auto& r : m_rects)
        all = all.unionWith(r);
    return all;
}

} // namespace ui
