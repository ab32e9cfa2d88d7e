/*
 * Simplifies point outlines, stamps discs along contours into a byte mask, and tests or fills
 * polygons given as separate x and y arrays. The simplifier first checks whether input and output
 * share memory, then splits the outline with an explicit stack and prunes nearly straight vertices
 * in a second pass over the kept points. Stamping and filling write 255 inside the plane and leave
 * other cells alone; filling asks the point test about each cell of the clipped bounding box. No
 * state survives between calls.
 */
#include <tesselo/polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace TESSELO {
namespace {

// A run of outline indices, possibly wrapping past the end of a closed outline.
struct Range {
    // Both ends belong to the run. With 5 points, first 3 and last 1 means 3, 4, 0, 1.
    int32_t first;
    int32_t last;
};

// Douglas-Peucker over `src` into `dst` (sized like src); returns the number of points written.
// Closed outlines (and open ones whose ends coincide) start from an approximately farthest pair of points;
// a final pass drops vertices that lie nearly on the line through their neighbours.
size_t approximate(std::span<const Point> src, Point* dst, double epsilon, bool closed0) {
    // `src` must not be empty, because its first point is read unconditionally. `dst` must be
    // separate memory: a closed outline may start writing from the middle of `src`, while earlier
    // points are still to be read.
    const int32_t count = static_cast<int32_t>(src.size());
    const double eps2 = epsilon * epsilon;
    std::vector<Range> stack;
    stack.reserve(src.size());
    size_t written = 0;
    auto next = [count](int32_t i) { return i + 1 >= count ? 0 : i + 1; };

    bool closed = closed0;
    if (!closed) {
        // Equal ends give a chord of length zero, against which no distance can be measured, so
        // such an outline is split at its farthest point instead. A single point also takes this
        // path.
        if (src[0] != src[count - 1]) {
            stack.push_back({0, count - 1});
        } else {
            closed = true;
        }
    }
    if (closed) {
        // Each pass starts at the point the one before found farthest from its own start.
        const int passes = closed0 ? 3 : 1;
        // With one pass the start stays at index 0, so an open outline with equal ends still
        // begins at its own first point.
        int32_t start = 0;
        int32_t farthest = 0;
        double max_dist = 0;
        for (int pass = 0; pass < passes; ++pass) {
            start = farthest;
            max_dist = 0;
            const Point a = src[start];
            for (int32_t pos = next(start); pos != start; pos = next(pos)) {
                const double dx = static_cast<double>(src[pos].x) - a.x;
                const double dy = static_cast<double>(src[pos].y) - a.y;
                const double dist = dx * dx + dy * dy;
                if (dist > max_dist) {
                    max_dist = dist;
                    farthest = pos;
                }
            }
        }
        // Both sides are squared distances. An outline that stays within epsilon of the start
        // point collapses to that point.
        if (max_dist <= eps2) {
            dst[written++] = src[start];
        } else {
            stack.push_back({farthest, start});
            // Pushed last, so popped first: the output runs from `start` to `farthest` and then
            // back, in outline order.
            stack.push_back({start, farthest});
        }
    }

    while (!stack.empty()) {
        const Range range = stack.back();
        stack.pop_back();
        const Point s = src[range.first];
        const Point e = src[range.last];
        int32_t pos = next(range.first);
        bool within = true;
        int32_t split = range.first;
        if (pos != range.last) {
            const double dx = static_cast<double>(e.x) - s.x;
            const double dy = static_cast<double>(e.y) - s.y;
            double max_dist = 0;
            for (; pos != range.last; pos = next(pos)) {
                const Point p = src[pos];
                const double dist =
                    std::fabs((static_cast<double>(p.y) - s.y) * dx - (static_cast<double>(p.x) - s.x) * dy);
                if (dist > max_dist) {
                    max_dist = dist;
                    split = pos;
                }
            }
            // `max_dist` is the distance times the chord length, so both sides are squared to
            // avoid a root and a division. For the chord (0,0)-(10,0) and the point (5,2) it is
            // 20: 400 <= eps2 * 100 holds for epsilon 2, and for 1.9 the run is split.
            within = max_dist * max_dist <= eps2 * (dx * dx + dy * dy);
        }
        if (within) {
            // Only the first point of a run is written, as its last point opens the following run.
            // The end of an open outline has no following run and is added after the loop.
            dst[written++] = s;
        } else {
            stack.push_back({split, range.last});
            stack.push_back({range.first, split});
        }
    }
    if (!closed) {
        dst[written++] = src[count - 1];
    }

    // Clean-up: walk (kept S, candidate P, next E) and drop P when it lies within half the tolerance of
    // the slanted chord S-E and between its ends.
    const int32_t k = static_cast<int32_t>(written);
    auto next_k = [k](int32_t i) { return i + 1 >= k ? 0 : i + 1; };
    // Counts the surviving points; the loop stops pruning once it is down to 2. Writing happens in
    // place at `wpos`, while `pos` reads ahead.
    int32_t left = k;
    int32_t pos = closed0 ? k - 1 : 0;
    Point s = dst[pos];
    pos = next_k(pos);
    int32_t wpos = pos;
    Point p = dst[pos];
    pos = next_k(pos);
    // An open outline skips one candidate at each end, so its end points are not tested for
    // removal.
    const int32_t open = closed0 ? 0 : 1;
    for (int32_t i = open; i < k - open && left > 2; ++i) {
        const Point e = dst[pos];
        pos = next_k(pos);
        const double dx = static_cast<double>(e.x) - s.x;
        const double dy = static_cast<double>(e.y) - s.y;
        const double px = static_cast<double>(p.x) - s.x;
        const double py = static_cast<double>(p.y) - s.y;
        const double dist = std::fabs(px * dy - py * dx);
        const double inner = px * (static_cast<double>(e.x) - p.x) + py * (static_cast<double>(e.y) - p.y);
        // The factor 0.5 applies to the squared tolerance, so the limit is about 0.71 epsilon.
        // Exactly horizontal or vertical chords do not lose their middle point here.
        if (dist * dist <= 0.5 * eps2 * (dx * dx + dy * dy) && dx != 0 && dy != 0 && inner >= 0) {
            --left;
            // E takes the place of P and becomes the next S without being tested itself, which is
            // why `i` advances twice in this branch.
            dst[wpos] = s = e;
            wpos = next_k(wpos);
            p = dst[pos];
            pos = next_k(pos);
            ++i;
            continue;
        }
        dst[wpos] = s = p;
        wpos = next_k(wpos);
        p = e;
    }
    if (!closed0) {
        dst[wpos] = p;
    }
    return static_cast<size_t>(left);
}

// Whether `input` views memory that `output` owns (resizing output could then move or overwrite it).
bool overlaps(std::span<const Point> input, const std::vector<Point>& output) {
    // std::less gives a total order even for pointers into unrelated arrays, which the built-in <
    // does not promise.
    const std::less<const Point*> before;
    const Point* in_begin = input.data();
    const Point* in_end = in_begin + input.size();
    const Point* out_begin = output.data();
    // Capacity rather than size, because resizing may write into storage beyond the current end.
    const Point* out_end = out_begin + output.capacity();
    return before(in_begin, out_end) && before(out_begin, in_end);
}

} // namespace

void approx_poly_dp(std::span<const Point> input, std::vector<Point>& output, double epsilon, bool closed) {
    // The negated comparisons also catch NaN. On this return `output` keeps its former contents;
    // it is not cleared.
    if (!(epsilon >= 0.0) || !(epsilon < 1e30) || input.empty()) {
        return;
    }
    if (overlaps(input, output)) {
        std::vector<Point> result(input.size());
        result.resize(approximate(input, result.data(), epsilon, closed));
        output = std::move(result);
        return;
    }
    // The result has at most as many points as the input, so this size suffices and the second
    // resize only shrinks.
    output.resize(input.size());
    output.resize(approximate(input, output.data(), epsilon, closed));
}

// Copies the mask, then stamps a disc at every outline point. `mask` and `output` share one stride
// and may be the same buffer, in which case the copy is skipped.
void expand_contours(const uint8_t* mask, const Contours& outlines, uint8_t* output, int32_t width,
                     int32_t height, int32_t stride, int32_t radius) {
    if (width < 1 || height < 1) {
        return;
    }
    if (mask != output) {
        if (stride == width) {
            std::memmove(output, mask, static_cast<size_t>(height) * static_cast<size_t>(stride));
        } else {
            // Row by row, so that the bytes between `width` and `stride` in the output stay as
            // they were.
            for (int32_t y = 0; y < height; ++y) {
                std::memmove(output + static_cast<ptrdiff_t>(y) * stride,
                             mask + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(width));
            }
        }
    }
    if (radius < 1) {
        return; // the stamp is empty: no cell lies strictly within distance 0
    }
    // Row i of the stamp is one run of cells j with (radius - i)^2 + (j - radius)^2 < radius^2.
    const int64_t r = radius;
    std::vector<int64_t> half_width(static_cast<size_t>(2 * r + 1), -1);
    for (int64_t i = 0; i <= 2 * r; ++i) {
        const int64_t room = r * r - (r - i) * (r - i);
        // The root is only a first guess; the two loops settle on the largest h with h * h
        // strictly below `room`. For radius 2 the rows have room 0, 3, 4, 3, 0 and h = -1, 1, 1,
        // 1, -1, a 3x3 block; -1 marks an empty row.
        int64_t h = room > 0 ? static_cast<int64_t>(std::sqrt(static_cast<double>(room))) : -1;
        while (h >= 0 && h * h >= room) {
            --h;
        }
        while ((h + 1) * (h + 1) < room) {
            ++h;
        }
        half_width[static_cast<size_t>(i)] = h;
    }
    for (const auto& outline : outlines) {
        for (const Point pt : outline) {
            for (int64_t i = 0; i <= 2 * r; ++i) {
                const int64_t h = half_width[static_cast<size_t>(i)];
                const int64_t y = pt.y - r + i;
                if (h < 0 || y < 0 || y >= height) {
                    continue;
                }
                // Clipping each run lets a point outside the plane still paint the part of its
                // disc that reaches in.
                const int64_t x0 = std::max<int64_t>(pt.x - h, 0);
                const int64_t x1 = std::min<int64_t>(pt.x + h, width - 1);
                if (x0 <= x1) {
                    std::memset(output + y * stride + x0, 255, static_cast<size_t>(x1 - x0 + 1));
                }
            }
        }
    }
}

// Even-odd rule: counts the edges crossed to the right of the cell, and an odd number means
// inside. The last vertex joins the first, and a count below 1 gives false.
bool is_inside_poly(const int32_t* xs, const int32_t* ys, int32_t count, int32_t x, int32_t y) {
    // Wide arithmetic: the crossing column of far-apart vertices must not overflow.
    bool inside = false;
    for (int32_t i = 0, j = count - 1; i < count; j = i++) {
        if (ys[i] == ys[j]) {
            continue;
        }
        // The half-open test counts a vertex shared by two edges once as the outline passes
        // through it. A square from 0 to 4 therefore contains 0..3 on both axes, not 4.
        if ((y < ys[i]) != (y < ys[j])) {
            // The division truncates to a whole column: on the edge (0,0)-(3,2) row 1 crosses at 3
            // / 2 = 1, so x = 0 lies left of it and x = 1 does not.
            const int64_t cross = static_cast<int64_t>(xs[i]) + (static_cast<int64_t>(y) - ys[i]) *
                                                                    (static_cast<int64_t>(xs[j]) - xs[i]) /
                                                                    (static_cast<int64_t>(ys[j]) - ys[i]);
            if (x < cross) {
                inside = !inside;
            }
        }
    }
    return inside;
}

void fill_poly(uint8_t* plane, int32_t width, int32_t height, int32_t stride, const int32_t* xs,
               const int32_t* ys, int32_t count) {
    if (count < 1) {
        return;
    }
    const auto [min_x, max_x] = std::minmax_element(xs, xs + count);
    const auto [min_y, max_y] = std::minmax_element(ys, ys + count);
    // The vertices' box, cut to the plane.
    const int32_t x0 = std::max(*min_x, 0);
    const int32_t x1 = std::min(*max_x, width - 1);
    const int32_t y0 = std::max(*min_y, 0);
    const int32_t y1 = std::min(*max_y, height - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = x0; x <= x1; ++x) {
            // Every cell of the box walks all edges, so the cost grows with box area times vertex
            // count.
            if (is_inside_poly(xs, ys, count, x, y)) {
                row[x] = 255;
            }
        }
    }
}

} // namespace TESSELO
