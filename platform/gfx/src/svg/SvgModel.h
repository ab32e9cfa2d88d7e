#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gfx::codec {

// What a shape icon from outside the app may be: paths and basic shapes in groups, filled and stroked
// with plain colours or linear and radial gradients, clipped by clip paths, with opacity and transforms.
// <use> is resolved into copies while reading, and every paint property is resolved on each shape, so a
// model holds no reference that leads anywhere but to its own gradients and clip paths. Every number in
// it is finite and within kMaxNumber.
struct SvgModel {
    // The largest magnitude of a coordinate, length, stroke width or transform entry.
    static constexpr double kMaxNumber = 1e6;
    // Nesting of groups (the root and <use> copies included), elements drawn (after <use> copies), path
    // points and commands in all, stops in all, and how deep <use> may draw <use>.
    static constexpr int kMaxDepth = 32;
    static constexpr std::size_t kMaxElements = 1'000;
    static constexpr std::size_t kMaxPathPoints = 10'000;
    static constexpr std::size_t kMaxStops = 256;
    static constexpr int kMaxUseDepth = 8;

    struct Matrix {
        double a{1}, b{0}, c{0}, d{1}, e{0}, f{0};

        // This transform after `inner`: points go through `inner` first.
        Matrix operator*(const Matrix& inner) const {
            return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
                    b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
        }
        bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
    };

    struct Color {
        std::uint8_t r{0}, g{0}, b{0};
    };

    struct Paint {
        enum class Kind : std::uint8_t { None, Color, Gradient };
        Kind kind{Kind::None};
        Color color;
        // Index into `gradients`.
        std::size_t gradient{0};
    };

    enum class LineCap : std::uint8_t { Butt, Round, Square };
    enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

    // The resolved paint of one shape.
    struct Style {
        Paint fill{Paint::Kind::Color, {}, 0};
        double fillOpacity{1};
        bool fillEvenOdd{false};
        Paint stroke;
        double strokeOpacity{1};
        double strokeWidth{1};
        LineCap lineCap{LineCap::Butt};
        LineJoin lineJoin{LineJoin::Miter};
        double miterLimit{4};
        bool clipEvenOdd{false};
    };

    struct Segment {
        // Arc: rx, ry, x-axis rotation, large-arc flag, sweep flag, x, y. The others: their points.
        enum class Op : std::uint8_t { Move, Line, Cubic, Quad, Arc, Close };
        Op op{Op::Move};
        std::array<double, 7> v{};
    };

    struct Shape {
        enum class Kind : std::uint8_t { Path, Rect, Circle, Ellipse, Line, Polyline, Polygon };
        Kind kind{Kind::Path};
        // Rect: x, y, width, height, rx, ry (a missing corner radius takes the other's value, as drawn);
        // Circle: cx, cy, r; Ellipse: cx, cy, rx, ry; Line: x1, y1, x2, y2; Polyline, Polygon: the points.
        std::vector<double> numbers;
        // Path: absolute commands (smooth curves written out, horizontal and vertical lines as lines).
        std::vector<Segment> path;
    };

    struct Node {
        enum class Kind : std::uint8_t { Group, Shape };
        Kind kind{Kind::Group};
        Matrix transform;
        double opacity{1};
        // Index into `clipPaths`.
        std::optional<std::size_t> clipPath;
        Shape shape;
        Style style;
        std::vector<Node> children;
    };

    struct Stop {
        double offset{0};
        Color color;
        double opacity{1};
    };

    struct Gradient {
        enum class Spread : std::uint8_t { Pad, Reflect, Repeat };
        bool radial{false};
        bool userSpace{false};
        Spread spread{Spread::Pad};
        Matrix transform;
        // Linear: x1, y1, x2, y2; radial: cx, cy, r, fx, fy.
        std::array<double, 5> v{};
        std::vector<Stop> stops;
    };

    // In user space.
    struct ClipPath {
        Matrix transform;
        // Shapes only, each with its own transform.
        std::vector<Node> shapes;
    };

    // The size declared, in pixels (the view box's when none is).
    double width{0};
    double height{0};
    // x, y, width, height.
    std::array<double, 4> viewBox{};
    // The preserveAspectRatio value, as one of the forms it may take ("xMidYMid meet" and the like).
    std::string preserveAspectRatio{"xMidYMid meet"};
    // The root's children; the root's own properties are resolved onto them.
    std::vector<Node> children;
    std::vector<Gradient> gradients;
    std::vector<ClipPath> clipPaths;
};

} // namespace gfx::codec
