#include "SvgBudget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace gfx::codec {

namespace modelbudget {
namespace {

using Model = SvgModel;
using Matrix = SvgModel::Matrix;

// Sums stop growing here, far beyond the budget and far from overflowing.
constexpr std::uint64_t kSaturated = std::uint64_t(1) << 50;

std::uint64_t saturated(double value) {
    if (!(value < double(kSaturated)))
        return kSaturated;
    return value > 0 ? std::uint64_t(std::ceil(value)) : 0;
}

struct Point {
    double x, y;
};

Point apply(const Matrix& m, double x, double y) {
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// How much a length grows at most under `m`.
double stretch(const Matrix& m) {
    return std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d);
}

struct Box {
    double x0{std::numeric_limits<double>::infinity()}, y0{x0};
    double x1{-x0}, y1{-x0};

    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool empty() const { return !(x0 <= x1 && y0 <= y1); }
    Box grown(double by) const { return empty() ? *this : Box{x0 - by, y0 - by, x1 + by, y1 + by}; }
    Box within(const Box& other) const {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
    }
    // The box on the canvas of this user-space box under `m`.
    Box mapped(const Matrix& m) const {
        Box out;
        if (empty())
            return out;
        for (const Point p : {apply(m, x0, y0), apply(m, x1, y0), apply(m, x0, y1), apply(m, x1, y1)})
            out.add(p.x, p.y);
        return out;
    }
};

// One outline as the drawing library flattens it: pieces, and the rows they cross.
// How often two curves cross at most, by the points of the first: a line, a quadratic, a cubic curve.
constexpr double kCurveCrossings[] = {1, 4, 9};

// The pieces of one curve, between two heights on the canvas.
struct Run {
    double y0, y1;
    double pieces;
    // How often it crosses another curve at most: a line once, a quarter of an ellipse twice, a quadratic
    // curve four times, a cubic one nine times.
    double crossingsWithOne{1};
};

struct Outline {
    Box box;
    // The box of its points in user space, where a gradient in the units of the shape's box is laid.
    Box userBox;
    double pieces{0};
    // Vertices a stroke joins, and ends it caps.
    double joins{0};
    double ends{0};
    std::vector<Run> runs;
};

class Costing {
public:
    Costing(const Model& model, double width, double height)
        : m_model(model), m_width(width), m_height(height) {
        m_canvas = canvasMatrix();
    }

    SvgBudget::Cost run() {
        m_work = m_width * m_height * double(SvgBudget::kCanvasPixel);
        for (const auto& node : m_model.children) {
            if (over())
                break;
            visit(node, m_canvas, 0);
        }
        m_cost.work = saturated(m_work);
        m_cost.pixelBytes = saturated(4 * m_width * m_height * (1 + m_cost.layers));
        return m_cost;
    }

private:
    // The view box onto the canvas, as the SVG library places it.
    Matrix canvasMatrix() const {
        const auto& box = m_model.viewBox;
        double sx = m_width / box[2], sy = m_height / box[3];
        const std::string& aspect = m_model.preserveAspectRatio;
        double alignX = 0.5, alignY = 0.5;
        if (aspect != "none") {
            const bool slice = aspect.ends_with("slice");
            sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
            alignX = aspect.compare(1, 3, "Min") == 0 ? 0 : aspect.compare(1, 3, "Max") == 0 ? 1 : 0.5;
            alignY = aspect.compare(5, 3, "Min") == 0 ? 0 : aspect.compare(5, 3, "Max") == 0 ? 1 : 0.5;
        }
        const double tx = (m_width - box[2] * sx) * alignX - box[0] * sx;
        const double ty = (m_height - box[3] * sy) * alignY - box[1] * sy;
        return {sx, 0, 0, sy, tx, ty};
    }

    // The rows of the canvas between two heights.
    double rowsBetween(double a, double b) const {
        const double low = std::clamp(std::min(a, b), 0.0, m_height);
        const double high = std::clamp(std::max(a, b), 0.0, m_height);
        return high - low;
    }

    // Pieces a curve of `length` pixels on the canvas is flattened into, at most.
    static double curvePieces(double length) {
        return 1 + std::ceil(2 * std::sqrt(length / SvgBudget::kTolerance));
    }

    // Vertices of the pen that draws round joins and caps of `radius` pixels.
    static double penVertices(double radius) {
        if (radius <= SvgBudget::kTolerance)
            return 4;
        return std::ceil(2 * 3.14159265358979323846 / std::acos(1 - SvgBudget::kTolerance / radius)) + 1;
    }

    // A curve through `points` (its control polygon) under `m`.
    void addCurve(Outline& outline, const Matrix& m, std::initializer_list<Point> points) {
        double length = 0;
        std::optional<Point> last;
        for (const Point p : points) {
            outline.userBox.add(p.x, p.y);
            const Point q = apply(m, p.x, p.y);
            outline.box.add(q.x, q.y);
            if (last)
                length += std::hypot(q.x - last->x, q.y - last->y);
            last = q;
        }
        const double pieces = points.size() == 2 ? 1 : curvePieces(length);
        double y0 = std::numeric_limits<double>::infinity(), y1 = -y0;
        for (const Point p : points) {
            const double y = apply(m, p.x, p.y).y;
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        outline.runs.push_back(
            {y0, y1, pieces, kCurveCrossings[std::min<std::size_t>(points.size(), 4) - 2]});
        outline.pieces += pieces;
        outline.joins += 1;
    }

    // What the scan converter pays for the outline's pieces row by row: in each band of rows it steps every
    // piece present there on each sub-row, sorts them all again on a sub-row where two of them have
    // crossed (on each sub-row of a band where two curves are present, at most), and swaps the two at
    // each crossing. Two straight pieces cross at most once, in a band where the later of the two starts
    // and both are present, and the pieces of one curve do not cross each other: so the crossings counted
    // in a band are at most the pieces starting there times those present, less the pairs of one curve
    // (or the curves starting there times a few crossings with each curve present). A curve's pieces are
    // spread over its height as its flattening spreads them, give or take one at each end of a band.
    double edgeWork(const std::vector<Run>& runs) {
        const std::size_t bands = std::size_t(std::clamp(std::ceil(m_height), 1.0, double(kMaxBands)));
        const double bandHeight = m_height / double(bands);
        for (auto* values : {&m_present, &m_starting, &m_own, &m_curves, &m_curvesStarting})
            values->assign(bands + 1, 0);
        // Added at the first band between, taken off after the last: summed below.
        for (auto* values : {&m_presentSteps, &m_startingSteps, &m_ownSteps, &m_curveSteps})
            values->assign(bands + 1, 0);
        for (const Run& run : runs) {
            const double a = std::max(run.y0, 0.0), b = std::min(run.y1, m_height);
            if (!(a <= b))
                continue;
            const std::size_t first = std::min(bands - 1, std::size_t(a / bandHeight));
            const std::size_t last = std::min(bands - 1, std::size_t(b / bandHeight));
            const double height = run.y1 - run.y0;
            // A band's pieces of this run, and those of them that start there (pieces that start above
            // the canvas enter it in the first band).
            auto add = [&](std::size_t band, double present, double starting) {
                m_present[band] += present;
                m_starting[band] += starting;
                m_own[band] += present * starting;
            };
            m_curvesStarting[first] += run.crossingsWithOne;
            m_curves[first] += 1;
            m_curveSteps[first + 1] += 1;
            m_curveSteps[last + 1] -= 1;
            if (!(height > 0) || first == last) {
                add(first, run.pieces, run.pieces);
                continue;
            }
            const double density = run.pieces / height;
            const double firstBottom = double(first + 1) * bandHeight;
            const double lastTop = double(last) * bandHeight;
            add(first, std::min(run.pieces, density * (firstBottom - a) + 1),
                std::min(run.pieces, density * (firstBottom - run.y0) + 1));
            const double lastStarting = std::min(run.pieces, density * (b - lastTop));
            add(last, std::min(run.pieces, density * (b - lastTop) + 1), lastStarting);
            const double whole = std::min(run.pieces, density * bandHeight + 1);
            const double starting = std::min(run.pieces, density * bandHeight);
            m_presentSteps[first + 1] += whole;
            m_presentSteps[last] -= whole;
            m_startingSteps[first + 1] += starting;
            m_startingSteps[last] -= starting;
            m_ownSteps[first + 1] += whole * starting;
            m_ownSteps[last] -= whole * starting;
        }
        double work = 0;
        double present = 0, starting = 0, own = 0, curves = 0;
        for (std::size_t band = 0; band < bands; ++band) {
            present += m_presentSteps[band];
            starting += m_startingSteps[band];
            own += m_ownSteps[band];
            curves += m_curveSteps[band];
            const double here = m_present[band] + present;
            if (here <= 0)
                continue;
            // The pieces of one curve follow each other and do not cross; two curves cross a few times at
            // most, however finely they are flattened.
            const double pieceCrossings =
                std::max(0.0, (m_starting[band] + starting) * here - m_own[band] - own);
            const double curvesHere = m_curves[band] + curves;
            const double crossings = std::min(pieceCrossings, m_curvesStarting[band] * curvesHere);
            // Two curves present in the band may cross on any of its sub-rows, which then sorts them all.
            const double sorts =
                std::min(curvesHere * (curvesHere - 1) / 2, bandHeight * double(SvgBudget::kSubRows));
            work += bandHeight * here * double(SvgBudget::kPieceRow) +
                    sorts * here * std::max(1.0, std::log2(here)) * double(SvgBudget::kSort) +
                    crossings * double(SvgBudget::kCrossing);
        }
        return work;
    }

    // An ellipse's quarter arcs (`quarters` of them) around (cx, cy).
    void addEllipse(Outline& outline, const Matrix& m, double cx, double cy, double rx, double ry,
                    int quarters) {
        rx = std::abs(rx);
        ry = std::abs(ry);
        for (int i = 0; i < quarters; ++i) {
            const double sx = i == 0 || i == 3 ? 1 : -1, sy = i < 2 ? 1 : -1;
            // A quarter lies within the corner of its box, and is no longer than the two sides there.
            addCurve(outline, m, {{cx + sx * rx, cy}, {cx + sx * rx, cy + sy * ry}, {cx, cy + sy * ry}});
            outline.runs.back().crossingsWithOne = 2;
        }
    }

    // An arc as the SVG library draws it: radii too small to reach the end enlarged, and the arc cut into
    // cubic curves of at most a quarter turn each.
    void addArc(Outline& outline, const Matrix& m, Point from, const std::array<double, 7>& v) {
        constexpr double kPi = 3.14159265358979323846;
        const Point to{v[5], v[6]};
        double rx = std::abs(v[0]), ry = std::abs(v[1]);
        if (!(rx > 0 && ry > 0) || (from.x == to.x && from.y == to.y)) {
            addCurve(outline, m, {from, to});
            return;
        }
        const double phi = v[2] * kPi / 180, cosPhi = std::cos(phi), sinPhi = std::sin(phi);
        const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
        const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        double coefficient = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
        if ((v[3] != 0) == (v[4] != 0))
            coefficient = -coefficient;
        const double cx1 = coefficient * rx * y1 / ry, cy1 = -coefficient * ry * x1 / rx;
        const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2;
        const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2;
        const double start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
        double sweep = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - start;
        if (v[4] == 0 && sweep > 0)
            sweep -= 2 * kPi;
        else if (v[4] != 0 && sweep < 0)
            sweep += 2 * kPi;
        const int parts = std::max(1, int(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
        auto onEllipse = [&](double t) {
            return Point{cx + cosPhi * rx * std::cos(t) - sinPhi * ry * std::sin(t),
                         cy + sinPhi * rx * std::cos(t) + cosPhi * ry * std::sin(t)};
        };
        auto tangent = [&](double t) {
            return Point{-cosPhi * rx * std::sin(t) - sinPhi * ry * std::cos(t),
                         -sinPhi * rx * std::sin(t) + cosPhi * ry * std::cos(t)};
        };
        const double step = sweep / parts;
        const double k = 4.0 / 3 * std::tan(step / 4);
        for (int i = 0; i < parts; ++i) {
            const double t0 = start + i * step, t1 = t0 + step;
            const Point p0 = onEllipse(t0), p3 = onEllipse(t1), d0 = tangent(t0), d1 = tangent(t1);
            addCurve(outline, m,
                     {p0, {p0.x + k * d0.x, p0.y + k * d0.y}, {p3.x - k * d1.x, p3.y - k * d1.y}, p3});
            outline.runs.back().crossingsWithOne = 2;
        }
    }

    Outline outline(const Model::Shape& shape, const Matrix& m) {
        Outline out;
        const auto& n = shape.numbers;
        switch (shape.kind) {
        case Model::Shape::Kind::Path: {
            Point current{0, 0};
            Point start{0, 0};
            for (const auto& s : shape.path) {
                const auto& v = s.v;
                switch (s.op) {
                case Model::Segment::Op::Move:
                    current = start = {v[0], v[1]};
                    out.box.add(apply(m, v[0], v[1]).x, apply(m, v[0], v[1]).y);
                    out.userBox.add(v[0], v[1]);
                    out.ends += 2;
                    break;
                case Model::Segment::Op::Line:
                    addCurve(out, m, {current, {v[0], v[1]}});
                    current = {v[0], v[1]};
                    break;
                case Model::Segment::Op::Cubic:
                    addCurve(out, m, {current, {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}});
                    current = {v[4], v[5]};
                    break;
                case Model::Segment::Op::Quad:
                    addCurve(out, m, {current, {v[0], v[1]}, {v[2], v[3]}});
                    current = {v[2], v[3]};
                    break;
                case Model::Segment::Op::Arc:
                    addArc(out, m, current, v);
                    current = {v[5], v[6]};
                    break;
                case Model::Segment::Op::Close:
                    addCurve(out, m, {current, start});
                    current = start;
                    break;
                }
            }
            break;
        }
        case Model::Shape::Kind::Rect: {
            const double x = n[0], y = n[1], w = n[2], h = n[3];
            if (!(w > 0 && h > 0))
                break;
            addCurve(out, m, {{x, y}, {x + w, y}});
            addCurve(out, m, {{x + w, y}, {x + w, y + h}});
            addCurve(out, m, {{x + w, y + h}, {x, y + h}});
            addCurve(out, m, {{x, y + h}, {x, y}});
            if (n[4] > 0 || n[5] > 0)
                addEllipse(out, m, x + w / 2, y + h / 2, std::min(n[4], w / 2), std::min(n[5], h / 2), 4);
            out.ends += 2;
            break;
        }
        case Model::Shape::Kind::Circle:
            addEllipse(out, m, n[0], n[1], n[2], n[2], 4);
            out.ends += 2;
            break;
        case Model::Shape::Kind::Ellipse:
            addEllipse(out, m, n[0], n[1], n[2], n[3], 4);
            out.ends += 2;
            break;
        case Model::Shape::Kind::Line:
            addCurve(out, m, {{n[0], n[1]}, {n[2], n[3]}});
            out.ends += 2;
            break;
        case Model::Shape::Kind::Polyline:
        case Model::Shape::Kind::Polygon:
            for (std::size_t i = 2; i + 1 < n.size(); i += 2)
                addCurve(out, m, {{n[i - 2], n[i - 1]}, {n[i], n[i + 1]}});
            if (shape.kind == Model::Shape::Kind::Polygon && n.size() >= 4)
                addCurve(out, m, {{n[n.size() - 2], n[n.size() - 1]}, {n[0], n[1]}});
            out.ends += 2;
            break;
        }
        return out;
    }

    // The canvas pixels and rows under a box on it, within the clip paths it is drawn under.
    std::pair<double, double> covered(const Box& drawn) const {
        const Box box = drawn.within(m_clipBox);
        if (box.empty())
            return {0, 0};
        const double w = std::clamp(box.x1, 0.0, m_width) - std::clamp(box.x0, 0.0, m_width);
        const double h = rowsBetween(box.y0, box.y1);
        return {std::ceil(w) * std::ceil(h), std::ceil(h)};
    }

    void checkReach(const Box& box) {
        if (box.empty())
            return;
        const double reach = SvgBudget::kMaxReach;
        if (!(box.x0 >= -reach && box.y0 >= -reach && box.x1 <= m_width + reach &&
              box.y1 <= m_height + reach))
            m_cost.beyondReach = true;
    }

    // Past the limit, the answer is known: what is left is not priced.
    bool over() const { return m_work > double(SvgBudget::kMaxWork); }

    // What painting `pixels` pixels on `rows` rows of the canvas with `paint` costs, for a shape whose
    // outline is `o` at `m`. A gradient pays for its kind on each pixel, and again each time the drawing
    // library looks through its stops for the colour of a pixel: at each row's start, and wherever the next
    // pixel of a row falls between other stops than the pixel before. How often that is follows from how far
    // the gradient moves from one pixel to the next, as drawn (its transform, the shape's box and the canvas
    // included): up to every pixel, where a period or the space between two stops is a pixel or less. A
    // padded gradient meets each of its stops at most once on a row (a radial one twice).
    double paintWork(const Model::Paint& paint, const Outline& o, const Matrix& m, double pixels,
                     double rows) const {
        if (paint.kind != Model::Paint::Kind::Gradient)
            return pixels * double(SvgBudget::kColorPixel);
        const auto& gradient = m_model.gradients[paint.gradient];
        const double stops = double(gradient.stops.size());
        const double perLookup =
            double(SvgBudget::kStopLookup) + stops / double(SvgBudget::kStopsPerLookupUnit);
        // A repeating or reflecting radial gradient is taken to start a new period at every pixel (what it
        // pays for its kind beside that holds only with these look-ups).
        const bool everyPixel = gradient.radial && gradient.spread != Model::Gradient::Spread::Pad;
        double lookups =
            pixels * (everyPixel ? 1 : std::min(1.0, (stops + 1) * gradientStep(gradient, o, m)));
        if (gradient.spread == Model::Gradient::Spread::Pad)
            lookups = std::min(lookups, rows * (gradient.radial ? 2 : 1) * (stops + 1));
        return pixels * double(gradient.radial ? SvgBudget::kRadialPixel : SvgBudget::kLinearPixel) +
               (rows + lookups) * perLookup;
    }

    // How far along `gradient` (in periods) the next pixel of a row may lie from the one before, at most;
    // infinite where the gradient collapses on the canvas.
    static double gradientStep(const Model::Gradient& gradient, const Outline& o, const Matrix& m) {
        constexpr double kInfinite = std::numeric_limits<double>::infinity();
        Matrix units;
        if (!gradient.userSpace) {
            const Box& box = o.userBox;
            if (box.empty())
                return 0;
            units = {box.x1 - box.x0, 0, 0, box.y1 - box.y0, box.x0, box.y0};
        }
        const Matrix g = m * units * gradient.transform;
        const double determinant = std::abs(g.a * g.d - g.b * g.c);
        if (!(determinant > 0) || !std::isfinite(determinant))
            return kInfinite;
        const auto& v = gradient.v;
        if (!gradient.radial) {
            // t = (q - p1)·d / |d|² at the gradient's point q = g⁻¹ p: one pixel across moves q by g⁻¹'s
            // first column.
            const double dx = v[2] - v[0], dy = v[3] - v[1];
            const double squared = dx * dx + dy * dy;
            if (!(squared > 0))
                return 0;
            return std::abs(dx * g.d - dy * g.b) / (determinant * squared);
        }
        // The circles of a radial gradient lie at least r − |f − c| apart for a whole period, and a pixel
        // moves a point of it by at most 1 / (g's smallest stretch), which is at least |det| / |g|.
        const double gap = v[2] - std::hypot(v[3] - v[0], v[4] - v[1]);
        if (!(gap > 0))
            return kInfinite;
        return stretch(g) / (determinant * gap);
    }

    void fill(const Outline& o, const Model::Paint& paint, const Matrix& m) {
        checkReach(o.box);
        const auto [pixels, rows] = covered(o.box);
        m_work += paintWork(paint, o, m, pixels, rows) + rows * double(SvgBudget::kRow) +
                  o.pieces * double(SvgBudget::kPiece) + edgeWork(o.runs) + double(SvgBudget::kElement) +
                  m_clipWork;
    }

    // What the drawing library pays, for each shape drawn under the clip path `index` at `m`, to cut the
    // shape by the clip's whole outline: the outline flattened again and scan converted with the shape.
    // Its box on the canvas bounds what is drawn under it.
    struct ClipOutline {
        std::size_t index;
        Matrix m;
        double work;
        Box box;
    };
    const ClipOutline& clipOutline(std::size_t index, const Matrix& m) {
        for (const auto& known : m_clipOutlines)
            if (known.index == index && known.m.a == m.a && known.m.b == m.b && known.m.c == m.c &&
                known.m.d == m.d && known.m.e == m.e && known.m.f == m.f)
                return known;
        const auto& clip = m_model.clipPaths[index];
        std::vector<Run> runs;
        double pieces = 0;
        Box box;
        for (const auto& shape : clip.shapes) {
            const Outline o = outline(shape.shape, m * clip.transform * shape.transform);
            checkReach(o.box);
            pieces += o.pieces;
            runs.insert(runs.end(), o.runs.begin(), o.runs.end());
            if (!o.box.empty()) {
                box.add(o.box.x0, o.box.y0);
                box.add(o.box.x1, o.box.y1);
            }
        }
        const double work =
            pieces * double(SvgBudget::kPiece) + edgeWork(runs) + double(SvgBudget::kClippedElement);
        m_clipOutlines.push_back({index, m, work, box});
        return m_clipOutlines.back();
    }

    void shape(const Model::Node& node, const Matrix& m) {
        const Outline o = outline(node.shape, m);
        const auto& style = node.style;
        if (style.fill.kind != Model::Paint::Kind::None)
            fill(o, style.fill, m);
        if (style.stroke.kind == Model::Paint::Kind::None || !(style.strokeWidth > 0))
            return;
        // The stroke's outline: both sides of every piece, each join and cap, reaching half the width
        // (a miter as far as its limit allows, a square cap's corner √2 further).
        const double radius = style.strokeWidth / 2 * stretch(m);
        double reach = radius;
        if (style.lineJoin == Model::LineJoin::Miter)
            reach = std::max(reach, radius * style.miterLimit);
        if (style.lineCap == Model::LineCap::Square)
            reach = std::max(reach, radius * 1.4143);
        const Box box = o.box.grown(reach);
        checkReach(box);
        const double pen = penVertices(radius);
        // A round join turns by at most half a turn of the pen.
        const double joinPieces = style.lineJoin == Model::LineJoin::Round ? pen / 2 + 1 : 3;
        const double capPieces = style.lineCap == Model::LineCap::Round ? pen : 3;
        const double pieces = 2 * o.pieces + o.joins * joinPieces + o.ends * capPieces;
        // Both sides of each curve, moved by up to the radius, and each join's and cap's pieces around
        // the ends of the curves.
        std::vector<Run> runs;
        runs.reserve(o.runs.size() * 2);
        for (const Run& run : o.runs) {
            runs.push_back({run.y0 - radius, run.y1 + radius, 2 * run.pieces});
            runs.push_back({run.y1 - reach, run.y1 + reach, std::max(joinPieces, capPieces)});
        }
        const auto [pixels, rows] = covered(box);
        m_work += paintWork(style.stroke, o, m, pixels, rows) + rows * double(SvgBudget::kRow) +
                  pieces * double(SvgBudget::kPiece) + edgeWork(runs) + double(SvgBudget::kElement) +
                  m_clipWork;
    }

    void visit(const Model::Node& node, const Matrix& parent, int layers) {
        const Matrix m = parent * node.transform;
        // Group opacity draws through a layer; a clip path in user space, the only kind the model holds,
        // needs none: the drawing library cuts each shape under it by its outline.
        if (node.opacity < 1) {
            ++layers;
            m_cost.layers = std::max(m_cost.layers, layers);
            m_work += m_width * m_height * double(SvgBudget::kLayerPixel);
        }
        const double outerClipWork = m_clipWork;
        const Box outerClipBox = m_clipBox;
        if (node.clipPath) {
            // Setting the clip flattens its outline once; it paints nothing.
            const ClipOutline cut = clipOutline(*node.clipPath, m);
            m_work += cut.work;
            m_clipWork += cut.work;
            m_clipBox = m_clipBox.within(cut.box);
        }
        if (node.kind == Model::Node::Kind::Shape) {
            shape(node, m);
        } else {
            // Nesting is bounded by the model's depth.
            for (const auto& child : node.children) {
                if (over())
                    break;
                visit(child, m, layers);
            }
        }
        m_clipWork = outerClipWork;
        m_clipBox = outerClipBox;
    }

    // Bands of rows the crossings are counted in.
    static constexpr std::size_t kMaxBands = 4096;

    const Model& m_model;
    const double m_width;
    const double m_height;
    Matrix m_canvas;
    double m_work{0};
    // What each shape drawn here pays for the clip paths it is drawn under, and the box they leave.
    double m_clipWork{0};
    Box m_clipBox{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    std::vector<ClipOutline> m_clipOutlines;
    SvgBudget::Cost m_cost;
    std::vector<double> m_present;
    std::vector<double> m_presentSteps;
    std::vector<double> m_starting;
    std::vector<double> m_startingSteps;
    std::vector<double> m_own;
    std::vector<double> m_ownSteps;
    std::vector<double> m_curves;
    std::vector<double> m_curveSteps;
    std::vector<double> m_curvesStarting;
};

} // namespace
} // namespace modelbudget

double SvgBudget::cpuSecondsFor(std::uint64_t width, std::uint64_t height) {
    const double pixels = double(width) * double(height);
    const auto& measured = kCostliestAdmitted;
    const Measured& last = measured[std::size(measured) - 1];
    if (pixels >= double(last.pixels))
        return kCpuMultiple * last.cpuSeconds * pixels / double(last.pixels);
    double seconds = measured[0].cpuSeconds;
    for (std::size_t i = 1; i < std::size(measured); ++i) {
        const Measured& low = measured[i - 1];
        const Measured& high = measured[i];
        if (pixels >= double(high.pixels)) {
            seconds = high.cpuSeconds;
            continue;
        }
        if (pixels > double(low.pixels))
            seconds = low.cpuSeconds + (high.cpuSeconds - low.cpuSeconds) * (pixels - double(low.pixels)) /
                                           double(high.pixels - low.pixels);
        break;
    }
    return kCpuMultiple * seconds;
}

SvgBudget::Cost SvgBudget::cost(const SvgModel& model, std::uint64_t width, std::uint64_t height) {
    return modelbudget::Costing(model, double(width), double(height)).run();
}

std::optional<std::string> SvgBudget::refusalAt(const SvgModel& model, std::uint64_t width,
                                                std::uint64_t height) {
    const Cost cost = SvgBudget::cost(model, width, height);
    const std::string size = std::to_string(width) + " × " + std::to_string(height);
    if (cost.beyondReach)
        return "drawn at " + size + " pixels, a shape reaches too far beyond the picture";
    const std::uint64_t canvasBytes = 4 * width * height;
    if (cost.pixelBytes > std::max(kMaxPixelBytes, canvasBytes + kLayerMargin))
        return "drawn at " + size + " pixels, its " + std::to_string(cost.layers) +
               " layers held at once would take too much memory";
    if (cost.work > kMaxWork)
        return "drawn at " + size + " pixels, it would cost " + std::to_string(cost.work / 1'000'000) +
               " million units of work, more than " + std::to_string(kMaxWork / 1'000'000);
    return std::nullopt;
}

} // namespace gfx::codec
