/*
 * Turns a chain of clip steps into a list of rectangles, or gives nullopt when there is no step or
 * one of them is not made of plain boxes. A step's Cairo path is split into runs of points, each
 * run is tested for being a box, and the boxes are checked against each other. The steps are then
 * intersected one after another, so the result covers what passes them all. An engaged but empty
 * list means that nothing passes, which is not the same as nullopt.
 */
#include "ClipRectangles.h"

#include <algorithm>

namespace gfx {

namespace {

// The rectangle a closed run of points outlines, when it is one with axis-aligned sides.
std::optional<Rect> rectangleOf(std::vector<Point> points) {
    // A path may repeat its start as a fifth point; dropping it leaves the four corners.
    if (points.size() == 5 && points.front() == points.back())
        points.pop_back();
    if (points.size() != 4)
        return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y)
            return std::nullopt;
    }
    const auto [left, right] = std::minmax({points[0].x, points[1].x, points[2].x, points[3].x});
    const auto [top, bottom] = std::minmax({points[0].y, points[1].y, points[2].y, points[3].y});
    // Four corners joined by axis-aligned sides, each corner on the box's corners.
    for (const Point& p : points)
        if ((p.x != left && p.x != right) || (p.y != top && p.y != bottom))
            return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

bool overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so boxes that only share an edge, such as 0 to 10 and 10 to 20,
    // do not overlap.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The rectangles of one step's path, when it holds nothing else and none overlaps another.
std::optional<std::vector<Rect>> rectanglesOf(const cairo_path_t* path) {
    if (!path || path->status != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    std::vector<Rect> rects;
    std::vector<Point> run;
    const auto close = [&] {
        // A move with no line after it (Cairo moves back to the start after closing) draws nothing.
        if (run.size() <= 1) {
            run.clear();
            return true;
        }
        const auto rect = rectangleOf(std::move(run));
        // The moved-from vector has unspecified contents, so it is cleared before the next
        // subpath.
        run.clear();
        if (!rect)
            return false;
        if (!rect->isEmpty())
            rects.push_back(*rect);
        return true;
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            if (!close())
                return std::nullopt;
            run.push_back({d[1].point.x, d[1].point.y});
            break;
        case CAIRO_PATH_LINE_TO:
            run.push_back({d[1].point.x, d[1].point.y});
            break;
        case CAIRO_PATH_CURVE_TO:
            return std::nullopt;
        case CAIRO_PATH_CLOSE_PATH:
            if (!close())
                return std::nullopt;
            break;
        }
    }
    if (!close())
        return std::nullopt;
    // The step's fill rule is not looked at here, so overlaps cannot be allowed: under even-odd, a
    // doubly covered area would be a hole.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            if (overlap(rects[i], rects[j]))
                return std::nullopt;
    return rects;
}

} // namespace

std::optional<std::vector<Rect>> clipRectangles(const Context::Impl::ClipStep* newest) {
    if (!newest)
        return std::nullopt;
    std::optional<std::vector<Rect>> clip;
    for (const Context::Impl::ClipStep* step = newest; step; step = step->previous.get()) {
        auto rects = rectanglesOf(step->path.get());
        if (!rects)
            return std::nullopt;
        if (!clip) {
            clip = std::move(rects);
            continue;
        }
        // Neither list has overlaps, so the pairwise intersections have none either. For example,
        // 0 to 10 with 5 to 15 leaves 5 to 10.
        std::vector<Rect> common;
        for (const Rect& a : *clip)
            for (const Rect& b : *rects)
                if (overlap(a, b))
                    common.push_back(a.intersection(b));
        clip = std::move(common);
    }
    return clip;
}

} // namespace gfx
