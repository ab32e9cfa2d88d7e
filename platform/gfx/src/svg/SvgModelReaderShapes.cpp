/*
 * Turns the attributes of a drawing element into a Model::Shape. Simple shapes become a flat list
 * of numbers whose order depends on the kind. A path becomes a list of segments in which relative,
 * repeated and shorthand commands are already resolved to absolute coordinates. Path data and
 * point lists add to m_points, which belongs to the reader, so their cost accumulates from one
 * shape to the next. Input that cannot be read goes to refuse, and the code after such a call
 * relies on it not returning.
 */
#include "SvgModelReaderParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

// SvgModelReader: shapes (rectangles, circles, ellipses, lines, polylines, polygons) and path data.
namespace gfx::codec::modelreading {

// Consumers read shape.numbers by position, so the order filled in here has to match theirs: the
// writer takes entry 2 of a rectangle as its width. A kind without a case comes back as a default
// Shape.
Model::Shape Reader::shape(const ElementAttributes& attributes, Element kind) {
    Model::Shape shape;
    auto count = [&](std::size_t points) { countPoints(points); };
    auto get = [&](const char* name) { return attributeNumber(attributes, name, 0); };
    switch (kind) {
    case Element::Path:
        shape.kind = Model::Shape::Kind::Path;
        shape.path = pathData(attributes["d"].value_or(""));
        break;
    case Element::Rect: {
        shape.kind = Model::Shape::Kind::Rect;
        // The -1 marks a radius that is not given, and a negative one that is written gets the
        // same treatment. With only ry 5 both become 5, with only rx 4 both become 4, and with
        // neither both become 0. rx has to be settled first because ry may copy it.
        double radiusX = attributeNumber(attributes, "rx", -1);
        double radiusY = attributeNumber(attributes, "ry", -1);
        if (radiusX < 0)
            radiusX = std::max(radiusY, 0.0);
        if (radiusY < 0)
            radiusY = radiusX;
        shape.numbers = {get("x"), get("y"), get("width"), get("height"), radiusX, radiusY};
        count(8);
        break;
    }
    case Element::Circle:
        shape.kind = Model::Shape::Kind::Circle;
        shape.numbers = {get("cx"), get("cy"), get("r")};
        count(4);
        break;
    case Element::Ellipse:
        shape.kind = Model::Shape::Kind::Ellipse;
        shape.numbers = {get("cx"), get("cy"), get("rx"), get("ry")};
        count(4);
        break;
    case Element::Line:
        shape.kind = Model::Shape::Kind::Line;
        shape.numbers = {get("x1"), get("y1"), get("x2"), get("y2")};
        count(2);
        break;
    case Element::Polyline:
    case Element::Polygon:
        shape.kind = kind == Element::Polygon ? Model::Shape::Kind::Polygon : Model::Shape::Kind::Polyline;
        // Each number raises m_points by one, so a coordinate pair costs two.
        shape.numbers = numberList(attributes["points"].value_or(""), "the points", m_points);
        // A last coordinate without a partner is dropped: "1 2 3" keeps only the point (1, 2), so
        // the list can be walked in pairs.
        if (shape.numbers.size() % 2)
            shape.numbers.pop_back();
        break;
    default:
        break;
    }
    return shape;
}

// Walks the text once with a pen position (x, y) and the start of the current subpath. Blank text
// gives an empty list, not a refusal.
std::vector<Model::Segment> Reader::pathData(std::string_view text) {
    std::vector<Model::Segment> segments;
    std::string_view rest = trimmed(text);
    double x = 0, y = 0, startX = 0, startY = 0;
    // The last control point of a curve, for the smooth forms.
    double controlX = 0, controlY = 0;
    char previous = 0;
    char command = 0;
    auto fail = [&]() -> void { refuse("the path data " + quoted(text) + " is not read"); };
    auto take = [&]() {
        skipSeparators(rest);
        const auto value = takeNumber(rest);
        if (!value)
            fail();
        return bounded(*value, "a path's number");
    };
    // Reads exactly one character, because arc flags may be written without separators: in "0110
    // 10" the flags are 0 and 1, and the next number is 10.
    auto flag = [&]() {
        skipSeparators(rest);
        if (rest.empty() || (rest.front() != '0' && rest.front() != '1'))
            fail();
        const double value = rest.front() == '1';
        rest.remove_prefix(1);
        return value;
    };
    // The cost is one point per coordinate pair plus one for the segment, so a Move costs 2, a
    // Cubic 4, an Arc 4 and a Close 1. Entries of v that the operation does not use stay zero.
    auto add = [&](Model::Segment::Op op, std::initializer_list<double> values) {
        Model::Segment segment{op, {}};
        std::copy(values.begin(), values.end(), segment.v.begin());
        segments.push_back(segment);
        m_points += values.size() / 2 + 1;
        if (m_points > Model::kMaxPathPoints)
            refuse("the paths hold more than " + std::to_string(Model::kMaxPathPoints) + " points");
    };
    while (true) {
        skipSeparators(rest);
        if (rest.empty())
            break;
        const char c = rest.front();
        // Text that does not start with a letter repeats the last command with new numbers. That
        // needs a command that takes numbers, so it is refused at the start and after a close.
        if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos) {
            command = c;
            rest.remove_prefix(1);
        } else if (command == 0 || command == 'Z' || command == 'z') {
            fail();
        }
        if (segments.empty() && command != 'M' && command != 'm')
            fail();
        // Lower-case letters come after all upper-case ones in ASCII, so this one comparison finds
        // the relative forms.
        const bool relative = command >= 'a';
        // Fixed before any number is read, so every point of a relative curve is measured from
        // where the segment starts, even after x and y have moved.
        const double ox = relative ? x : 0, oy = relative ? y : 0;
        switch (command) {
        case 'M':
        case 'm': {
            x = ox + take();
            y = oy + take();
            add(Model::Segment::Op::Move, {x, y});
            startX = x;
            startY = y;
            // Further pairs are lines.
            command = relative ? 'l' : 'L';
            // The command is already changed to a line here, so the shared assignment at the end
            // of the loop is skipped.
            previous = 'M';
            continue;
        }
        case 'L':
        case 'l':
            x = ox + take();
            y = oy + take();
            add(Model::Segment::Op::Line, {x, y});
            break;
        case 'H':
        case 'h':
            x = ox + take();
            add(Model::Segment::Op::Line, {x, y});
            break;
        case 'V':
        case 'v':
            y = oy + take();
            add(Model::Segment::Op::Line, {x, y});
            break;
        case 'C':
        case 'c':
        case 'S':
        case 's': {
            double x1, y1;
            if (command == 'C' || command == 'c') {
                x1 = ox + take();
                y1 = oy + take();
            } else {
                // A smooth curve mirrors the last control point through the pen only when the
                // segment before was also cubic: pen 10 and control 8 give 12. Otherwise the pen
                // itself is the control point. x and y must still hold the old pen position here.
                const bool follows = previous == 'C' || previous == 'S';
                x1 = follows ? 2 * x - controlX : x;
                y1 = follows ? 2 * y - controlY : y;
            }
            const double x2 = ox + take(), y2 = oy + take();
            x = ox + take();
            y = oy + take();
            add(Model::Segment::Op::Cubic, {x1, y1, x2, y2, x, y});
            controlX = x2;
            controlY = y2;
            previous = command == 'C' || command == 'c' ? 'C' : 'S';
            continue;
        }
        case 'Q':
        case 'q':
        case 'T':
        case 't': {
            double x1, y1;
            if (command == 'Q' || command == 'q') {
                x1 = ox + take();
                y1 = oy + take();
            } else {
                const bool follows = previous == 'Q' || previous == 'T';
                x1 = follows ? 2 * x - controlX : x;
                y1 = follows ? 2 * y - controlY : y;
            }
            x = ox + take();
            y = oy + take();
            add(Model::Segment::Op::Quad, {x1, y1, x, y});
            // The derived point is stored too, so a chain of T commands keeps mirroring: after "Q5
            // 10 10 0 T20 0" it is (15, -10).
            controlX = x1;
            controlY = y1;
            previous = command == 'Q' || command == 'q' ? 'Q' : 'T';
            continue;
        }
        case 'A':
        case 'a': {
            const double rx = take(), ry = take(), rotation = take();
            const double large = flag(), sweep = flag();
            x = ox + take();
            y = oy + take();
            add(Model::Segment::Op::Arc, {std::abs(rx), std::abs(ry), rotation, large, sweep, x, y});
            break;
        }
        case 'Z':
        case 'z':
            add(Model::Segment::Op::Close, {});
            // Closing moves the pen back to the subpath's start, from which a following relative
            // command is measured.
            x = startX;
            y = startY;
            break;
        default:
            fail();
        }
        previous = command;
    }
    return segments;
}

} // namespace gfx::codec::modelreading
