#pragma once

#include "SvgModel.h"
#include "SvgModelReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

// What the parts of SvgModelReader share: the reading of markup and of attribute values, one element's
// attributes, and the reader, whose reading of each kind of element lies in a file of its own
// (SvgModelReader.cpp: the document and its structure, groups, <use> and clip paths;
// SvgModelReaderShapes.cpp: shapes and path data; SvgModelReaderPaints.cpp: paints, styles and gradients).
namespace gfx::codec::modelreading {

using Model = SvgModel;

using Matrix = SvgModel::Matrix;

// Thrown inside the reader only, with the refusal's words; caught in `read`.
struct Refused {
    std::string why;
};

[[noreturn]] inline void refuse(std::string why) {
    throw Refused{std::move(why)};
}

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline bool equalsLowered(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                     [](char a, char b) { return lowered(a) == b; });
}

inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

inline std::string quoted(std::string_view text) {
    return "\"" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "…" : "") + "\"";
}

bool isUtf8(std::string_view text);

// Refuses text the model's reader does not read: not UTF-8, markup declarations (so no entities), and
// processing instructions but the XML declaration (whose encoding must be UTF-8).
void checkText(std::string_view text);

std::string_view localName(std::string_view name);

enum class Element {
    Svg,
    Group,
    Defs,
    Path,
    Rect,
    Circle,
    Ellipse,
    Line,
    Polyline,
    Polygon,
    Use,
    LinearGradient,
    RadialGradient,
    Stop,
    ClipPath,
    // title, desc, metadata: never drawn, their content never read.
    Description,
};

std::optional<Element> elementOf(std::string_view name);

bool isShape(Element element);

// The paint and geometry properties of the model, which may also be set in a style attribute.
const std::set<std::string_view>& properties();

// Attributes that are read, or that mean nothing to a drawing without style sheets or scripts.
bool isKnownAttribute(std::string_view name);

// A number at the start of `text` (which it consumes), or nothing when there is none.
std::optional<double> takeNumber(std::string_view& text);

double bounded(double value, std::string_view what);

// A number alone (with "px" allowed when `length`).
double number(std::string_view text, std::string_view what, bool length = true);

// A number, or a percentage of a whole known only where it is used (a gradient's attribute, which
// gradients of other units may take from it).
struct NumberOrPercent {
    double value{0};
    bool percent{false};

    double of(double whole, std::string_view what) const {
        return percent ? bounded(value / 100 * whole, what) : value;
    }
};

NumberOrPercent numberOrPercent(std::string_view text, std::string_view what);

void skipSeparators(std::string_view& text);

std::vector<double> numberList(std::string_view text, std::string_view what, std::size_t& points);

double opacity(std::string_view text, std::string_view what);

Matrix checkedMatrix(const Matrix& m, std::string_view text);

Matrix transform(std::string_view text);

std::optional<Model::Color> namedColor(std::string_view name);

inline int hexDigit(char c) {
    if (isDigit(c))
        return c - '0';
    c = lowered(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A colour, or nothing for "currentColor".
std::optional<Model::Color> color(std::string_view text);

// The id an address "url(#id)" or "#id" names.
std::string_view fragment(std::string_view text, bool inUrl);

// The properties an element passes on to its children, as written (resolved where drawn).
struct Inherited {
    std::string_view fill{"black"};
    double fillOpacity{1};
    bool fillEvenOdd{false};
    std::string_view stroke{"none"};
    double strokeOpacity{1};
    double strokeWidth{1};
    Model::LineCap lineCap{Model::LineCap::Butt};
    Model::LineJoin lineJoin{Model::LineJoin::Miter};
    double miterLimit{4};
    bool clipEvenOdd{false};
    Model::Color color;
};

// One element's attributes, looked through once: the first value of each attribute the reader reads, the
// presentation properties (the last of each), and the first attribute it does not know.
class ElementAttributes {
public:
    explicit ElementAttributes(pugi::xml_node element) {
        for (const auto attribute : element.attributes()) {
            const std::string_view name = attribute.name();
            if (!isKnownAttribute(name)) {
                if (!m_unknown)
                    m_unknown = name;
                continue;
            }
            if (properties().contains(name)) {
                set(m_presentation, name, attribute.value());
                continue;
            }
            if (!find(m_read, name))
                m_read.emplace_back(name, attribute.value());
        }
    }

    std::optional<std::string_view> operator[](std::string_view name) const { return find(m_read, name); }
    const std::optional<std::string_view>& unknown() const { return m_unknown; }
    const auto& presentation() const { return m_presentation; }

    using Values = std::vector<std::pair<std::string_view, std::string_view>>;

    static std::optional<std::string_view> find(const Values& values, std::string_view name) {
        for (const auto& [key, value] : values)
            if (key == name)
                return value;
        return std::nullopt;
    }

    static void set(Values& values, std::string_view name, std::string_view value) {
        for (auto& [key, existing] : values)
            if (key == name) {
                existing = value;
                return;
            }
        values.emplace_back(name, value);
    }

private:
    // Names the reader knows are few, so a list looked through is quickest.
    Values m_read;
    Values m_presentation;
    std::optional<std::string_view> m_unknown;
};

// An element's own property values: its attributes, then its style attribute's declarations (which win).
class Properties {
public:
    explicit Properties(const ElementAttributes& attributes) : m_values(attributes.presentation()) {
        if (const auto& name = attributes.unknown())
            refuse("the attribute " + quoted(*name) + " is not drawn");
        if (const auto style = attributes["style"]) {
            std::string_view rest = *style;
            while (!rest.empty()) {
                const auto end = rest.find(';');
                const std::string_view declaration = trimmed(rest.substr(0, end));
                rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
                if (declaration.empty())
                    continue;
                const auto colon = declaration.find(':');
                if (colon == std::string_view::npos)
                    refuse("the style " + quoted(declaration) + " is not a list of properties");
                const std::string_view name = trimmed(declaration.substr(0, colon));
                const std::string_view value = trimmed(declaration.substr(colon + 1));
                if (!properties().contains(name))
                    refuse("the style property " + quoted(name) + " is not drawn");
                if (value.find_first_of("\\/!{}") != std::string_view::npos)
                    refuse("the style " + quoted(declaration) + " is not a plain value");
                ElementAttributes::set(m_values, name, value);
            }
        }
    }

    std::optional<std::string_view> operator[](std::string_view name) const {
        return ElementAttributes::find(m_values, name);
    }

private:
    ElementAttributes::Values m_values;
};

// What an element sets of the inherited properties and of its own, read and checked.
struct Declared {
    std::optional<Model::Color> color;
    std::optional<std::string_view> fill;
    std::optional<std::string_view> stroke;
    std::optional<double> fillOpacity;
    std::optional<double> strokeOpacity;
    std::optional<bool> fillEvenOdd;
    std::optional<bool> clipEvenOdd;
    std::optional<double> strokeWidth;
    std::optional<Model::LineCap> lineCap;
    std::optional<Model::LineJoin> lineJoin;
    std::optional<double> miterLimit;
    // Its own: group opacity, and the clip path's address (nothing for "none").
    std::optional<double> opacity;
    std::optional<std::string_view> clipPath;

    void applyTo(Inherited& inherited) const {
        inherited.color = color.value_or(inherited.color);
        inherited.fill = fill.value_or(inherited.fill);
        inherited.stroke = stroke.value_or(inherited.stroke);
        inherited.fillOpacity = fillOpacity.value_or(inherited.fillOpacity);
        inherited.strokeOpacity = strokeOpacity.value_or(inherited.strokeOpacity);
        inherited.fillEvenOdd = fillEvenOdd.value_or(inherited.fillEvenOdd);
        inherited.clipEvenOdd = clipEvenOdd.value_or(inherited.clipEvenOdd);
        inherited.strokeWidth = strokeWidth.value_or(inherited.strokeWidth);
        inherited.lineCap = lineCap.value_or(inherited.lineCap);
        inherited.lineJoin = lineJoin.value_or(inherited.lineJoin);
        inherited.miterLimit = miterLimit.value_or(inherited.miterLimit);
    }
};

class Reader {
public:
    explicit Reader(pugi::xml_node root) : m_root(root) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    Model read();

private:
    // One element as read, once: however often <use> copies it or gradients take from it, its attributes
    // are looked through and its values parsed a single time, so that reading a document costs a few times
    // its bytes.
    class ElementText {
    public:
        ElementText(Reader& reader, pugi::xml_node element) : attributes(element), m_reader(reader) {}

        const ElementAttributes attributes;

        const Properties& properties() {
            if (!m_properties)
                m_properties.emplace(attributes);
            return *m_properties;
        }

        const Declared& declared() {
            if (!m_declared)
                m_declared = m_reader.declare(properties());
            return *m_declared;
        }

        Matrix transform() {
            if (!m_transform) {
                const auto text = attributes["transform"];
                m_transform = text ? modelreading::transform(*text) : Matrix{};
            }
            return *m_transform;
        }

        // A gradient's own transform and numbers, which the gradients that take them by href share.
        Matrix gradientTransform() {
            if (!m_gradientTransform) {
                const auto text = attributes["gradientTransform"];
                m_gradientTransform = text ? modelreading::transform(*text) : Matrix{};
            }
            return *m_gradientTransform;
        }

        // Nothing when the element has no such attribute.
        std::optional<NumberOrPercent> gradientNumber(const char* name) {
            for (const auto& [known, value] : m_gradientNumbers)
                if (known == name)
                    return value;
            const auto text = attributes[name];
            if (!text)
                return std::nullopt;
            m_gradientNumbers.emplace_back(name, numberOrPercent(*text, name));
            return m_gradientNumbers.back().second;
        }

        // A stop as written (its offset not yet kept from falling below the one before).
        const Model::Stop& stop() {
            if (!m_stop)
                m_stop = m_reader.stop(*this);
            return *m_stop;
        }

        // A <use>'s x and y.
        std::pair<double, double> offset() {
            if (!m_offset)
                m_offset.emplace(attributeNumber(attributes, "x", 0), attributeNumber(attributes, "y", 0));
            return *m_offset;
        }

        // Its geometry; each copy counts its points again.
        const Model::Shape& shape(Element kind) {
            if (m_shape) {
                m_reader.countPoints(m_shapePoints);
                return *m_shape;
            }
            const std::size_t before = m_reader.m_points;
            m_shape = m_reader.shape(attributes, kind);
            m_shapePoints = m_reader.m_points - before;
            return *m_shape;
        }

    private:
        Reader& m_reader;
        std::optional<Properties> m_properties;
        std::optional<Declared> m_declared;
        std::optional<Matrix> m_transform;
        std::optional<Matrix> m_gradientTransform;
        std::vector<std::pair<std::string_view, NumberOrPercent>> m_gradientNumbers;
        std::optional<Model::Stop> m_stop;
        std::optional<std::pair<double, double>> m_offset;
        std::optional<Model::Shape> m_shape;
        std::size_t m_shapePoints{0};
    };

    ElementText& textOf(pugi::xml_node element) {
        auto& text = m_texts[element.internal_object()];
        if (!text)
            text = std::make_unique<ElementText>(*this, element);
        return *text;
    }

    void countPoints(std::size_t points) {
        m_points += points;
        if (m_points > Model::kMaxPathPoints)
            refuse("the paths hold more than " + std::to_string(Model::kMaxPathPoints) + " points");
    }

    // Every element once, without recursion: nesting and element names are checked before anything is
    // read recursively; ids are indexed.
    void indexElements();

    void readRoot();

    // The smallest side of a view box.
    static constexpr double kMinViewBoxSide = 1e-6;

    void countElement() {
        if (++m_elements > Model::kMaxElements)
            refuse("the document draws more than " + std::to_string(Model::kMaxElements) + " elements");
    }

    // The value that `value` names among `names`; any other name refuses the document.
    template <typename Value>
    static Value keyword(std::string_view value, std::span<const std::pair<std::string_view, Value>> names,
                         std::string_view what) {
        value = trimmed(value);
        for (const auto& [name, named] : names)
            if (value == name)
                return named;
        refuse("the " + std::string(what) + " " + quoted(value) + " is not read");
    }

    static constexpr std::pair<std::string_view, Model::LineCap> kLineCaps[] = {
        {"butt", Model::LineCap::Butt}, {"round", Model::LineCap::Round}, {"square", Model::LineCap::Square}};
    static constexpr std::pair<std::string_view, Model::LineJoin> kLineJoins[] = {
        {"miter", Model::LineJoin::Miter},
        {"round", Model::LineJoin::Round},
        {"bevel", Model::LineJoin::Bevel}};
    static Model::LineCap lineCap(std::string_view value) {
        return keyword<Model::LineCap>(value, kLineCaps, "line cap");
    }
    static Model::LineJoin lineJoin(std::string_view value) {
        return keyword<Model::LineJoin>(value, kLineJoins, "line join");
    }

    static bool evenOdd(std::string_view value) {
        value = trimmed(value);
        if (value != "nonzero" && value != "evenodd")
            refuse("the rule " + quoted(value) + " is not read");
        return value == "evenodd";
    }

    // What `properties` sets, checked as it is read.
    Declared declare(const Properties& properties);

    // A paint as written, checked where it is set; its gradient joins the model only where a shape paints
    // with it, so that the model holds nothing it does not draw.
    void checkPaint(std::string_view text);

    // A paint as written, resolved once however many shapes inherit it or <use> copies them (the
    // texts are the document's own, which stay put while it is read); "currentColor" takes `current`.
    Model::Paint paint(std::string_view text, Model::Color current);

    struct ResolvedPaint {
        Model::Paint paint;
        bool current{false};
    };

    ResolvedPaint resolvedPaint(std::string_view text);

    Model::Style style(const Inherited& inherited);

    // The element an address names, looked up once for each text of it: an address repeated by <use>
    // copies or by gradients that take from one may be long.
    pugi::xml_node address(std::string_view text, bool inUrl);

    pugi::xml_node referenced(std::string_view id) const {
        const auto found = m_ids.find(id);
        if (found == m_ids.end())
            refuse("the reference #" + std::string(id.substr(0, 40)) + " names nothing in the document");
        return found->second;
    }

    std::optional<std::string_view> href(pugi::xml_node element);

    // The element's children into `out`: `depth` is the nesting of `out`'s nodes, `useDepth` how many
    // <use> copies they are inside.
    void readChildren(pugi::xml_node parent, const Inherited& inherited, std::vector<Model::Node>& out,
                      int depth, int useDepth);

    // A drawn element (a group, a shape or a <use>) as a node; nothing for what is not drawn where it is.
    std::optional<Model::Node> readDrawn(pugi::xml_node element, const Inherited& parentInherited, int depth,
                                         int useDepth);

    static double attributeNumber(const ElementAttributes& attributes, const char* name, double otherwise) {
        const auto a = attributes[name];
        return a ? number(*a, name) : otherwise;
    }

    Model::Shape shape(const ElementAttributes& attributes, Element kind);

    std::vector<Model::Segment> pathData(std::string_view text);

    std::size_t gradient(pugi::xml_node element);

    Model::Stop stop(ElementText& text);

    std::size_t clipPath(std::string_view written);

    pugi::xml_node m_root;
    Model m_model;
    std::map<std::string, pugi::xml_node, std::less<>> m_ids;
    std::map<const void*, std::size_t> m_gradients;
    std::map<const void*, std::size_t> m_clipPaths;
    std::map<std::tuple<const char*, std::size_t, bool>, pugi::xml_node> m_addresses;
    std::map<std::pair<const char*, std::size_t>, std::optional<ResolvedPaint>> m_paints;
    std::vector<pugi::xml_node> m_using;
    std::unordered_map<const void*, std::unique_ptr<ElementText>> m_texts;
    std::size_t m_elements{0};
    std::size_t m_points{0};
    std::size_t m_stops{0};
    bool m_inClipPath{false};
};

} // namespace gfx::codec::modelreading
