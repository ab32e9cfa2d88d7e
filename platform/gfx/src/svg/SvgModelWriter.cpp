/*
 * Serialises an SvgModel to SVG text by appending to one string, m_out. Gradients and clip paths
 * come first, with ids made from their position in the model, and the shapes and groups that
 * follow refer to them by the same numbers. Node handling is recursive: a shape gets its geometry,
 * common attributes and full style in one tag, while a group gets only the common attributes and
 * wraps its children. The helpers append fragments, so the order of calls is the order of the
 * output.
 */
#include "SvgModelWriter.h"

#include <charconv>
#include <cstdio>

namespace gfx::codec {

namespace modelwriting {
namespace {

using Model = SvgModel;

class Writer {
public:
    // Moves the finished text out at the end, so a Writer is meant for one document.
    std::string write(const Model& model) {
        m_out = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
        attribute("width", model.width);
        attribute("height", model.height);
        m_out += " viewBox=\"";
        numbers(model.viewBox.data(), 4);
        m_out += "\" preserveAspectRatio=\"" + model.preserveAspectRatio + "\">";
        // An empty defs element is avoided when there is nothing to define.
        if (!model.gradients.empty() || !model.clipPaths.empty()) {
            m_out += "<defs>";
            for (std::size_t i = 0; i < model.gradients.size(); ++i)
                gradient(model.gradients[i], i);
            for (std::size_t i = 0; i < model.clipPaths.size(); ++i)
                clipPath(model.clipPaths[i], i);
            m_out += "</defs>";
        }
        // Nesting is bounded by the model's depth.
        for (const auto& node : model.children)
            this->node(node);
        m_out += "</svg>";
        return std::move(m_out);
    }

private:
    // to_chars gives the shortest text that reads back as the same double and ignores the locale,
    // so the decimal sign is always a point. Comparing with 0 also catches negative zero, which
    // would otherwise be written as "-0".
    void number(double value) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value).ptr;
        m_out.append(buffer, end);
    }

    // Puts a space between values but none at either end, so callers can place a command letter or
    // bracket directly against the list.
    void numbers(const double* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                m_out += ' ';
            number(values[i]);
        }
    }

    void attribute(const char* name, double value) {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        number(value);
        m_out += '"';
    }

    // The value is written as it stands, without escaping. The calls in this class pass fixed
    // keywords, and a new caller must likewise pass text that needs no escaping.
    void attribute(const char* name, const char* value) {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        m_out += value;
        m_out += '"';
    }

    void color(const Model::Color& c) {
        // Eight characters hold the #, six hex digits and the terminating zero. Two digits per
        // channel keep leading zeros, so navy becomes #000080.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
        m_out += buffer;
    }

    // An identity matrix is the default in SVG and is left out. Otherwise the entries go out in
    // the order a to f that SVG's matrix() expects.
    void matrix(const char* name, const Model::Matrix& m) {
        if (m.isIdentity())
            return;
        m_out += ' ';
        m_out += name;
        m_out += "=\"matrix(";
        const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
        numbers(values, 6);
        m_out += ")\"";
    }

    void paint(const char* name, const Model::Paint& paint) {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        switch (paint.kind) {
        case Model::Paint::Kind::None:
            m_out += "none";
            break;
        case Model::Paint::Kind::Color:
            color(paint.color);
            break;
        case Model::Paint::Kind::Gradient:
            // The g prefix and index must match the id that gradient writes: a paint with gradient
            // 2 refers to #g2, the third entry of model.gradients.
            m_out += "url(#g" + std::to_string(paint.gradient) + ")";
            break;
        }
        m_out += '"';
    }

    void gradient(const Model::Gradient& g, std::size_t index) {
        m_out += g.radial ? "<radialGradient" : "<linearGradient";
        m_out += " id=\"g" + std::to_string(index) + "\"";
        attribute("gradientUnits", g.userSpace ? "userSpaceOnUse" : "objectBoundingBox");
        // Indexed by the numeric value of the spread enum, so the words have to stay in the enum's
        // order.
        static const char* const kSpreads[] = {"pad", "reflect", "repeat"};
        attribute("spreadMethod", kSpreads[int(g.spread)]);
        matrix("gradientTransform", g.transform);
        // The meaning of v depends on the type: centre, radius and focal point for a radial
        // gradient, and the two end points for a linear one.
        if (g.radial) {
            attribute("cx", g.v[0]);
            attribute("cy", g.v[1]);
            attribute("r", g.v[2]);
            attribute("fx", g.v[3]);
            attribute("fy", g.v[4]);
        } else {
            attribute("x1", g.v[0]);
            attribute("y1", g.v[1]);
            attribute("x2", g.v[2]);
            attribute("y2", g.v[3]);
        }
        m_out += '>';
        for (const auto& stop : g.stops) {
            m_out += "<stop";
            attribute("offset", stop.offset);
            m_out += " stop-color=\"";
            color(stop.color);
            m_out += '"';
            attribute("stop-opacity", stop.opacity);
            m_out += "/>";
        }
        m_out += g.radial ? "</radialGradient>" : "</linearGradient>";
    }

    // The shapes go through node like drawn ones, so they carry their own transform and clip-rule.
    // The c prefix keeps these ids apart from those of gradients.
    void clipPath(const Model::ClipPath& clip, std::size_t index) {
        m_out += "<clipPath id=\"c" + std::to_string(index) + "\"";
        matrix("transform", clip.transform);
        m_out += '>';
        for (const auto& shape : clip.shapes)
            node(shape);
        m_out += "</clipPath>";
    }

    // Shared by shapes and groups, and called while the start tag is still open. Opacity is left
    // out at 1, the SVG default.
    void common(const Model::Node& node) {
        matrix("transform", node.transform);
        if (node.opacity != 1)
            attribute("opacity", node.opacity);
        // Tests whether an index is present, not its value, so clip path 0 is written too.
        if (node.clipPath)
            m_out += " clip-path=\"url(#c" + std::to_string(*node.clipPath) + ")\"";
    }

    // Writes each property even when it equals the default, so a shape never depends on inherited
    // values.
    void style(const Model::Style& s) {
        paint("fill", s.fill);
        attribute("fill-opacity", s.fillOpacity);
        attribute("fill-rule", s.fillEvenOdd ? "evenodd" : "nonzero");
        paint("stroke", s.stroke);
        attribute("stroke-opacity", s.strokeOpacity);
        attribute("stroke-width", s.strokeWidth);
        // Both tables are indexed by enum values, so a change in the order of either enum has to
        // be repeated here.
        static const char* const kCaps[] = {"butt", "round", "square"};
        static const char* const kJoins[] = {"miter", "round", "bevel"};
        attribute("stroke-linecap", kCaps[int(s.lineCap)]);
        attribute("stroke-linejoin", kJoins[int(s.lineJoin)]);
        attribute("stroke-miterlimit", s.miterLimit);
        attribute("clip-rule", s.clipEvenOdd ? "evenodd" : "nonzero");
    }

    // Segments hold absolute coordinates, hence the upper-case letters. The letter is repeated for
    // each segment, even when two neighbours use the same command.
    void pathData(const std::vector<Model::Segment>& path) {
        m_out += " d=\"";
        bool first = true;
        for (const auto& segment : path) {
            if (!first)
                m_out += ' ';
            first = false;
            switch (segment.op) {
            case Model::Segment::Op::Move:
                m_out += "M";
                numbers(segment.v.data(), 2);
                break;
            case Model::Segment::Op::Line:
                m_out += "L";
                numbers(segment.v.data(), 2);
                break;
            case Model::Segment::Op::Cubic:
                m_out += "C";
                numbers(segment.v.data(), 6);
                break;
            case Model::Segment::Op::Quad:
                m_out += "Q";
                numbers(segment.v.data(), 4);
                break;
            case Model::Segment::Op::Arc:
                // The seven values are two radii, the rotation, two flags and the end point. The
                // flags must be a bare 0 or 1, so they bypass number; the spaces around them are
                // part of the literals, giving "A5 5 0 0 1 10 10".
                m_out += "A";
                numbers(segment.v.data(), 3);
                m_out += segment.v[3] != 0 ? " 1" : " 0";
                m_out += segment.v[4] != 0 ? " 1 " : " 0 ";
                numbers(segment.v.data() + 5, 2);
                break;
            case Model::Segment::Op::Close:
                m_out += "Z";
                break;
            }
        }
        m_out += '"';
    }

    // Leaves the tag open so that node can add further attributes before closing it. The positions
    // in numbers are those filled in by Reader::shape.
    void shape(const Model::Shape& shape) {
        const auto& n = shape.numbers;
        switch (shape.kind) {
        case Model::Shape::Kind::Path:
            m_out += "<path";
            pathData(shape.path);
            break;
        case Model::Shape::Kind::Rect:
            m_out += "<rect";
            attribute("x", n[0]);
            attribute("y", n[1]);
            attribute("width", n[2]);
            attribute("height", n[3]);
            // Both radii are written as soon as one is positive, because a missing one would be
            // copied from the other on reading: radii 0 and 5 would come back as 5 and 5.
            if (n[4] > 0 || n[5] > 0) {
                attribute("rx", n[4]);
                attribute("ry", n[5]);
            }
            break;
        case Model::Shape::Kind::Circle:
            m_out += "<circle";
            attribute("cx", n[0]);
            attribute("cy", n[1]);
            attribute("r", n[2]);
            break;
        case Model::Shape::Kind::Ellipse:
            m_out += "<ellipse";
            attribute("cx", n[0]);
            attribute("cy", n[1]);
            attribute("rx", n[2]);
            attribute("ry", n[3]);
            break;
        case Model::Shape::Kind::Line:
            m_out += "<line";
            attribute("x1", n[0]);
            attribute("y1", n[1]);
            attribute("x2", n[2]);
            attribute("y2", n[3]);
            break;
        case Model::Shape::Kind::Polyline:
        case Model::Shape::Kind::Polygon:
            m_out += shape.kind == Model::Shape::Kind::Polygon ? "<polygon points=\"" : "<polyline points=\"";
            // All numbers are separated by plain spaces, which SVG reads as coordinate pairs, so
            // their count has to be even.
            numbers(n.data(), n.size());
            m_out += '"';
            break;
        }
    }

    void node(const Model::Node& node) {
        // A shape's children are not written; its tag closes itself. For a group, the style is not
        // written.
        if (node.kind == Model::Node::Kind::Shape) {
            shape(node.shape);
            common(node);
            style(node.style);
            m_out += "/>";
            return;
        }
        m_out += "<g";
        common(node);
        m_out += '>';
        // The parameter hides the method of the same name, so the recursive call needs this->.
        for (const auto& child : node.children)
            this->node(child);
        m_out += "</g>";
    }

    std::string m_out;
};

} // namespace
} // namespace modelwriting

// Uses a new Writer for each call, so no text carries over between documents.
std::string SvgModelWriter::write(const SvgModel& model) {
    return modelwriting::Writer().write(model);
}

} // namespace gfx::codec
