/*
 * Builds a vector outline as a list of elements and answers questions about it: its bounds,
 * whether a point is inside, and its reversed or transformed form. The shape builders (arc,
 * rectangles, ellipse, another path) go through the move, line, curve and close calls, which
 * append to m_elements and keep m_current and m_subpathStart in step. Both are needed because an
 * element stores no start point: a segment begins where the one before it ended. The queries
 * therefore walk the list from the front, carrying the current point along.
 */
#include <gfx/Path.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

namespace {

// Control distance of a cubic approximating a quarter circle of unit radius.
constexpr double kQuarterArc = 0.5522847498307936;

void extendBounds(double& lo, double& hi, double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
}

// Extremes of a cubic in one axis: roots of its derivative inside (0, 1).
void cubicExtremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
    // Coefficients of the derivative a·t² + b·t + c with its common factor 3 dropped, which leaves
    // the roots unchanged. Only inner extremes are added here; the caller must add the end points.
    // For 0, 1, 1, 0 this gives a = 0, b = -2, c = 1, so t = 0.5 and the extreme is 0.75.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    auto at = [&](double t) {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    };
    auto consider = [&](double t) {
        if (t > 0 && t < 1)
            extendBounds(lo, hi, at(t));
    };
    // With a near zero the quadratic formula would divide by almost nothing, so the derivative is
    // solved as a line. If b vanishes too, the derivative is constant and there is no turning
    // point to find.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            consider(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    // No real root means the curve runs one way along this axis, so its end points already bound
    // it.
    if (disc < 0)
        return;
    const double root = std::sqrt(disc);
    consider((-b + root) / (2 * a));
    consider((-b - root) / (2 * a));
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

} // namespace

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
    Path p;
    p.addRoundedRect(r, cornerRadius);
    return p;
}

Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

void Path::moveTo(Point point) {
    m_elements.push_back({ElementType::MoveTo, {point}});
    m_subpathStart = point;
    m_current = point;
}

void Path::lineTo(Point point) {
    // With no current point there is nothing to draw from, so the first line only sets the start
    // and adds no line element.
    if (!m_current) {
        moveTo(point);
        return;
    }
    m_elements.push_back({ElementType::LineTo, {point}});
    m_current = point;
}

// The end comes first in the parameters but last in the stored points, as in curveTo; code that
// reads the elements back has to swap them. Without a current point the curve starts at its
// control point.
void Path::quadCurveTo(Point end, Point control) {
    if (!m_current)
        moveTo(control);
    m_elements.push_back({ElementType::QuadCurveTo, {control, end}});
    m_current = end;
}

void Path::curveTo(Point end, Point control1, Point control2) {
    if (!m_current)
        moveTo(control1);
    m_elements.push_back({ElementType::CurveTo, {control1, control2, end}});
    m_current = end;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    const double twoPi = 2 * std::numbers::pi;
    double sweep = endAngle - startAngle;
    // Like the platform: a sweep the wrong way round goes the long way; whole turns are kept.
    if (clockwise) {
        // fmod leaves a value above -2π and up to 0, so adding a turn gives a sweep above 0 and up
        // to 2π. Clockwise from 0 to -π/2 becomes 3π/2. The other branch mirrors this with
        // negative sweeps.
        if (sweep < 0)
            sweep = std::fmod(sweep, twoPi) + twoPi;
        sweep = std::min(sweep, twoPi);
    } else {
        if (sweep > 0)
            sweep = std::fmod(sweep, twoPi) - twoPi;
        sweep = std::max(sweep, -twoPi);
    }
    const Point start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    // An open path is joined to the arc by a straight line. This comes before the zero-sweep test,
    // so equal angles still leave the start point in the path.
    if (m_current)
        lineTo(start);
    else
        moveTo(start);
    if (sweep == 0)
        return;
    // One cubic per quarter turn at most, which keeps the error small. The 1e-9 stops rounding
    // noise from adding a segment: a 3π/2 sweep divides to about 3 and must give 3, not 4.
    const int segments = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // Control distance for a unit arc of this step; a quarter turn gives about 0.5523, the same as
    // kQuarterArc. It takes the sign of the step, so the tangent offsets below also point the
    // right way for negative sweeps.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double angle = startAngle;
    for (int i = 0; i < segments; ++i) {
        const double a0 = angle;
        const double a1 = angle + step;
        const Point p0{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
        const Point p3{center.x + radius * std::cos(a1), center.y + radius * std::sin(a1)};
        const Point c1{p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0)};
        const Point c2{p3.x + k * radius * std::sin(a1), p3.y - k * radius * std::cos(a1)};
        curveTo(p3, c1, c2);
        angle = a1;
    }
}

void Path::addRect(const Rect& rect) {
    const Rect r = rect.standardized();
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    // The fourth side is not added as a line; closing supplies it.
    closeSubpath();
}

void Path::addRoundedRect(const Rect& rect, double cornerRadius) {
    const Rect r = rect.standardized();
    // At most half the shorter side, so that neighbouring corners cannot overlap: a 10 × 4
    // rectangle with radius 5 gets radius 2.
    const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    // Measured from the rectangle's corner, not from where the arc begins, hence 1 - kQuarterArc.
    // For radius 10 the control points lie about 4.48 from the corner.
    const double k = radius * (1 - kQuarterArc);
    moveTo({r.minX() + radius, r.minY()});
    lineTo({r.maxX() - radius, r.minY()});
    curveTo({r.maxX(), r.minY() + radius}, {r.maxX() - k, r.minY()}, {r.maxX(), r.minY() + k});
    lineTo({r.maxX(), r.maxY() - radius});
    curveTo({r.maxX() - radius, r.maxY()}, {r.maxX(), r.maxY() - k}, {r.maxX() - k, r.maxY()});
    lineTo({r.minX() + radius, r.maxY()});
    curveTo({r.minX(), r.maxY() - radius}, {r.minX() + k, r.maxY()}, {r.minX(), r.maxY() - k});
    lineTo({r.minX(), r.minY() + radius});
    curveTo({r.minX() + radius, r.minY()}, {r.minX(), r.minY() + k}, {r.minX() + k, r.minY()});
    closeSubpath();
}

void Path::addEllipse(const Rect& rect) {
    const Rect r = rect.standardized();
    const double rx = r.width() / 2;
    const double ry = r.height() / 2;
    const double cx = r.midX();
    const double cy = r.midY();
    // An ellipse is a circle scaled along each axis, so the control distance scales with each
    // radius separately.
    const double kx = rx * kQuarterArc;
    const double ky = ry * kQuarterArc;
    // Starts at the right-most point and runs clockwise on screen, like the platform's ellipse.
    moveTo({cx + rx, cy});
    curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    closeSubpath();
}

void Path::addPath(const Path& other) {
    // Replaying through the public calls, rather than copying the elements, keeps m_current and
    // m_subpathStart right for whatever is drawn next.
    for (const Element& e : other.m_elements) {
        switch (e.type) {
        case ElementType::MoveTo:
            moveTo(e.points[0]);
            break;
        case ElementType::LineTo:
            lineTo(e.points[0]);
            break;
        case ElementType::QuadCurveTo:
            quadCurveTo(e.points[1], e.points[0]);
            break;
        case ElementType::CurveTo:
            curveTo(e.points[2], e.points[0], e.points[1]);
            break;
        case ElementType::CloseSubpath:
            closeSubpath();
            break;
        }
    }
}

void Path::closeSubpath() {
    if (!m_current)
        return;
    m_elements.push_back({ElementType::CloseSubpath, {}});
    // Drawing may go on after a close without a new MoveTo; it then begins at the subpath's start.
    m_current = m_subpathStart;
}

Path Path::reversed() const {
    auto endOf = [](const Element& element) {
        switch (element.type) {
        case ElementType::QuadCurveTo:
            return element.points[1];
        case ElementType::CurveTo:
            return element.points[2];
        default:
            // Only reached for LineTo, since moves and closes are never put into segments.
            return element.points[0];
        }
    };
    Path result;
    // The subpath being read: its start, its drawing elements in order, and whether it closes.
    Point start;
    std::vector<Element> segments;
    bool closed = false;
    auto flush = [&] {
        // A move with nothing drawn after it is dropped, but a closed subpath without segments is
        // kept.
        if (!segments.empty() || closed) {
            // The reversed subpath starts at the old last point. Move A, line B, line C, close
            // becomes move C, line B, line A, close. Curves keep their control points, and a cubic
            // swaps its two.
            result.moveTo(segments.empty() ? start : endOf(segments.back()));
            // Each segment reversed runs from its end back to where it began.
            for (size_t i = segments.size(); i-- > 0;) {
                const Element& segment = segments[i];
                Point begin = i == 0 ? start : endOf(segments[i - 1]);
                if (segment.type == ElementType::LineTo)
                    result.lineTo(begin);
                else if (segment.type == ElementType::QuadCurveTo)
                    result.quadCurveTo(begin, segment.points[0]);
                else if (segment.type == ElementType::CurveTo)
                    result.curveTo(begin, segment.points[1], segment.points[0]);
            }
            if (closed)
                result.closeSubpath();
        }
        // The start is left alone on purpose, as segments that follow a close begin there.
        segments.clear();
        closed = false;
    };
    for (const Element& element : m_elements) {
        if (element.type == ElementType::MoveTo) {
            flush();
            start = element.points[0];
        } else if (element.type == ElementType::CloseSubpath) {
            closed = true;
            // Drawing on after a close starts again at the same start point.
            flush();
        } else {
            segments.push_back(element);
        }
    }
    // The last subpath may have no move or close after it to trigger the flush.
    flush();
    return result;
}

void Path::apply(const AffineTransform& t) {
    // Moving the control points moves the whole curve, because Bézier curves keep their form under
    // affine maps.
    for (Element& e : m_elements)
        for (Point& p : e.points)
            p = t.apply(p);
    // The pen state must move with the elements, or a later close or line would continue from the
    // old position.
    m_subpathStart = t.apply(m_subpathStart);
    if (m_current)
        m_current = t.apply(*m_current);
}

Path Path::transformed(const AffineTransform& t) const {
    Path copy = *this;
    copy.apply(t);
    return copy;
}

std::optional<Point> Path::currentPoint() const {
    return m_current;
}

Rect Path::bounds() const {
    if (m_elements.empty())
        return Rect::null();
    // Inverted infinities let the first point set all four limits. Control points do not count
    // themselves; only end points and the turning points found by cubicExtremes do.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    Point current;
    for (const Element& e : m_elements) {
        switch (e.type) {
        case ElementType::MoveTo:
        case ElementType::LineTo:
            extendBounds(x0, x1, e.points[0].x);
            extendBounds(y0, y1, e.points[0].y);
            current = e.points[0];
            break;
        case ElementType::QuadCurveTo: {
            // Degree elevation gives the same curve as a cubic.
            const Point c1 = current + (e.points[0] - current) * (2.0 / 3.0);
            const Point c2 = e.points[1] + (e.points[0] - e.points[1]) * (2.0 / 3.0);
            extendBounds(x0, x1, e.points[1].x);
            extendBounds(y0, y1, e.points[1].y);
            cubicExtremes(current.x, c1.x, c2.x, e.points[1].x, x0, x1);
            cubicExtremes(current.y, c1.y, c2.y, e.points[1].y, y0, y1);
            current = e.points[1];
            break;
        }
        case ElementType::CurveTo:
            extendBounds(x0, x1, e.points[2].x);
            extendBounds(y0, y1, e.points[2].y);
            cubicExtremes(current.x, e.points[0].x, e.points[1].x, e.points[2].x, x0, x1);
            cubicExtremes(current.y, e.points[0].y, e.points[1].y, e.points[2].y, y0, y1);
            current = e.points[2];
            break;
        case ElementType::CloseSubpath:
            break;
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Path::contains(Point point, FillRule rule) const {
    // Winding number over the flattened outline; every subpath counts as closed.
    int winding = 0;
    int crossings = 0;
    auto edge = [&](Point a, Point b) {
        // An end exactly at the point's height counts as above, so a vertex shared by two edges is
        // not counted twice. Horizontal edges are skipped too, which keeps the division below from
        // being by zero.
        if ((a.y <= point.y) == (b.y <= point.y))
            return;
        const double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
        // Only crossings strictly to the right count. For a rectangle from 0 to 10 on both axes,
        // points on the x = 0 and y = 0 sides are inside and those on the x = 10 and y = 10 sides
        // are outside.
        if (x > point.x) {
            winding += b.y > a.y ? 1 : -1;
            ++crossings;
        }
    };
    Point start, current;
    bool open = false;
    auto close = [&] {
        if (open)
            edge(current, start);
        open = false;
    };
    // Curves are tested as 32 chords, so the answer close to a curve follows the chords. The last
    // step has t exactly 1 and lands on the end point, leaving no gap before the next segment.
    constexpr int kSteps = 32;
    for (const Element& e : m_elements) {
        switch (e.type) {
        case ElementType::MoveTo:
            close();
            start = current = e.points[0];
            open = true;
            break;
        case ElementType::LineTo:
            edge(current, e.points[0]);
            current = e.points[0];
            break;
        case ElementType::QuadCurveTo: {
            // Raised to a cubic as in bounds, so that cubicAt serves both kinds of curve.
            const Point c1 = current + (e.points[0] - current) * (2.0 / 3.0);
            const Point c2 = e.points[1] + (e.points[0] - e.points[1]) * (2.0 / 3.0);
            Point prev = current;
            for (int i = 1; i <= kSteps; ++i) {
                Point next = cubicAt(current, c1, c2, e.points[1], double(i) / kSteps);
                edge(prev, next);
                prev = next;
            }
            current = e.points[1];
            break;
        }
        case ElementType::CurveTo: {
            Point prev = current;
            for (int i = 1; i <= kSteps; ++i) {
                Point next = cubicAt(current, e.points[0], e.points[1], e.points[2], double(i) / kSteps);
                edge(prev, next);
                prev = next;
            }
            current = e.points[2];
            break;
        }
        case ElementType::CloseSubpath:
            close();
            current = start;
            break;
        }
    }
    close();
    // Inside two nested rectangles drawn the same way round, winding and crossings are both 2:
    // filled by the non-zero rule, a hole by the even-odd one.
    return rule == FillRule::NonZero ? winding != 0 : (crossings % 2) != 0;
}

} // namespace gfx
