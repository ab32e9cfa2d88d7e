/*
 * Cuts a path down to the stretch between two fractions of its length. Curves are first turned
 * into short straight segments and the total length is summed; a second walk then clips each
 * segment to the wanted range. Length runs on from one subpath to the next, so the fractions refer
 * to the path as a whole.
 */
#include "PathTrimming.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// Each curve gets this many segments whatever its size, so larger curves come out coarser.
constexpr int curveSteps = 32;

using Polyline = std::vector<gfx::Point>;

std::vector<Polyline> flatten(const gfx::Path& path) {
    std::vector<Polyline> lines;
    gfx::Point current;
    gfx::Point start;
    for (const auto& element : path.elements()) {
        switch (element.type) {
        case gfx::Path::ElementType::MoveTo:
            current = start = element.points[0];
            lines.push_back({current});
            break;
        case gfx::Path::ElementType::LineTo:
            // A path that draws before any MoveTo starts its polyline at the default point.
            if (lines.empty())
                lines.push_back({current});
            current = element.points[0];
            lines.back().push_back(current);
            break;
        case gfx::Path::ElementType::QuadCurveTo: {
            if (lines.empty())
                lines.push_back({current});
            gfx::Point p0 = current, c = element.points[0], p1 = element.points[1];
            // Counting starts at 1 because the curve's first point already ends the polyline; the
            // last step has t = 1 and lands on p1.
            for (int i = 1; i <= curveSteps; ++i) {
                double t = double(i) / curveSteps, u = 1 - t;
                lines.back().push_back(p0 * (u * u) + c * (2 * u * t) + p1 * (t * t));
            }
            current = p1;
            break;
        }
        case gfx::Path::ElementType::CurveTo: {
            if (lines.empty())
                lines.push_back({current});
            gfx::Point p0 = current, c1 = element.points[0], c2 = element.points[1], p1 = element.points[2];
            for (int i = 1; i <= curveSteps; ++i) {
                double t = double(i) / curveSteps, u = 1 - t;
                lines.back().push_back(p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) +
                                       p1 * (t * t * t));
            }
            current = p1;
            break;
        }
        case gfx::Path::ElementType::CloseSubpath:
            if (!lines.empty()) {
                // The closing edge becomes an ordinary segment, so it counts towards the length
                // and can itself be trimmed.
                lines.back().push_back(start);
                current = start;
            }
            break;
        }
    }
    return lines;
}

double length(gfx::Point a, gfx::Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

gfx::Path trimmedPath(const gfx::Path& path, double start, double end) {
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    if (start <= 0 && end >= 1)
        return path;
    gfx::Path result;
    if (end <= start)
        return result;

    auto lines = flatten(path);
    double total = 0;
    for (const auto& line : lines) {
        for (size_t i = 1; i < line.size(); ++i)
            total += length(line[i - 1], line[i]);
    }
    // A path of bare moves or coinciding points has no length to take a share of.
    if (total <= 0)
        return result;
    double from = start * total;
    double to = end * total;

    double walked = 0;
    for (const auto& line : lines) {
        bool drawing = false;
        for (size_t i = 1; i < line.size(); ++i) {
            gfx::Point a = line[i - 1], b = line[i];
            double segment = length(a, b);
            double segmentStart = walked;
            double segmentEnd = walked + segment;
            walked = segmentEnd;
            // Skipping empty segments also protects the divisions below from a zero length.
            if (segment <= 0 || segmentEnd <= from || segmentStart >= to)
                continue;
            // For two segments of length 10 trimmed from 0.25 to 0.75, the range is 5 to 15: the
            // first is drawn from t 0.5 to 1, the second from 0 to 0.5.
            double t0 = std::max(0.0, (from - segmentStart) / segment);
            double t1 = std::min(1.0, (to - segmentStart) / segment);
            gfx::Point p0 = a + (b - a) * t0;
            gfx::Point p1 = a + (b - a) * t1;
            // Only the first visible piece of a subpath needs a move; the following ones continue
            // where the last ended.
            if (!drawing) {
                result.moveTo(p0);
                drawing = true;
            }
            result.lineTo(p1);
        }
    }
    return result;
}

} // namespace ui
