#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Point.h>
#include <gfx/Rect.h>

#include <optional>
#include <vector>

namespace gfx {

enum class FillRule {
    NonZero,
    EvenOdd,
};

// A resolution-independent outline in points: subpaths of lines and Bézier curves. Arcs,
// ellipses and rounded corners are stored as cubic curves.
class Path {
public:
    enum class ElementType {
        MoveTo,
        LineTo,
        QuadCurveTo, // points: control, end
        CurveTo,     // points: control 1, control 2, end
        CloseSubpath,
    };

    struct Element {
        ElementType type;
        Point points[3]{};
        bool operator==(const Element&) const = default;
    };

    Path() = default;
    static Path rect(const Rect& rect);
    static Path roundedRect(const Rect& rect, double cornerRadius);
    static Path ellipse(const Rect& rect);

    void moveTo(Point point);
    // Starts a subpath at the point when there is none.
    void lineTo(Point point);
    void quadCurveTo(Point end, Point control);
    void curveTo(Point end, Point control1, Point control2);
    // A circular arc; `clockwise` means increasing angle, which turns clockwise on a y-down screen.
    // Connects from the current point with a line, or starts a subpath there.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& rect);
    // Corner radius clamped to half the shorter side.
    void addRoundedRect(const Rect& rect, double cornerRadius);
    void addEllipse(const Rect& rect);
    void addPath(const Path& other);
    void closeSubpath();

    void apply(const AffineTransform& transform);
    Path transformed(const AffineTransform& transform) const;
    // Each subpath run the other way round (same subpath order; a closed one stays closed). Filled with
    // the non-zero rule together with the original outline, a reversed inner outline cuts a hole.
    Path reversed() const;

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }
    std::optional<Point> currentPoint() const;

    // Tight bounds of the outline (curve extremes, not control points); null for an empty path.
    Rect bounds() const;
    bool contains(Point point, FillRule rule = FillRule::NonZero) const;

    bool operator==(const Path&) const = default;

private:
    std::vector<Element> m_elements;
    Point m_subpathStart;
    std::optional<Point> m_current;
};

} // namespace gfx
