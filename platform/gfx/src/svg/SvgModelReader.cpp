#include "SvgModelReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gfx::codec {

namespace modelreading {
namespace {

using Model = SvgModel;
using Matrix = SvgModel::Matrix;

// Thrown inside the reader only, with the refusal's words; caught in `read`.
struct Refused {
    std::string why;
};

[[noreturn]] void refuse(std::string why) {
    throw Refused{std::move(why)};
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsLowered(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                     [](char a, char b) { return lowered(a) == b; });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "…" : "") + "\"";
}

// ---- Text and markup ------------------------------------------------------------------------------

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = std::uint8_t(text[i]);
        if (c == 0)
            return false;
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size())
                return false;
            const auto next = std::uint8_t(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// Refuses text the model's reader does not read: not UTF-8, markup declarations (so no entities), and
// processing instructions but the XML declaration (whose encoding must be UTF-8).
void checkText(std::string_view text) {
    if (text.size() > SvgModelReader::kMaxBytes)
        refuse("the document is larger than " + std::to_string(SvgModelReader::kMaxBytes) + " bytes");
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    if (!isUtf8(text))
        refuse("the document is not UTF-8 XML text");
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            const auto end = text.find("-->", at + 4);
            if (end == std::string_view::npos)
                break;
            at = end;
        } else if (rest.starts_with("<![CDATA[")) {
            const auto end = text.find("]]>", at + 9);
            if (end == std::string_view::npos)
                break;
            at = end;
        } else if (rest.starts_with("<!")) {
            refuse("the document holds a DOCTYPE or another markup declaration");
        } else if (rest.starts_with("<?")) {
            const auto end = text.find("?>", at);
            const std::string_view instruction =
                text.substr(at, end == std::string_view::npos ? 0 : end - at);
            const bool declaration = at == 0 && instruction.size() > 5 && instruction.starts_with("<?xml") &&
                                     isSpace(instruction[5]);
            if (!declaration)
                refuse("the document holds a processing instruction");
            const auto encoding = instruction.find("encoding");
            if (encoding != std::string_view::npos) {
                std::string_view value = instruction.substr(encoding + 8);
                const auto open = value.find_first_of("\"'");
                const auto close = open == std::string_view::npos ? open : value.find(value[open], open + 1);
                if (close == std::string_view::npos)
                    refuse("the XML declaration's encoding is not read");
                value = value.substr(open + 1, close - open - 1);
                if (!equalsLowered(value, "utf-8") && !equalsLowered(value, "us-ascii"))
                    refuse("the document's encoding " + quoted(value) + " is not UTF-8");
            }
            if (end == std::string_view::npos)
                break;
            at = end;
        }
    }
}

std::string_view localName(std::string_view name) {
    if (name.starts_with("svg:"))
        name.remove_prefix(4);
    return name;
}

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

std::optional<Element> elementOf(std::string_view name) {
    // The name tables are never destroyed: a document may still be read on a global queue while the
    // process exits.
    static const auto& kElements = *new const std::map<std::string_view, Element>{
        {"svg", Element::Svg},
        {"g", Element::Group},
        {"defs", Element::Defs},
        {"path", Element::Path},
        {"rect", Element::Rect},
        {"circle", Element::Circle},
        {"ellipse", Element::Ellipse},
        {"line", Element::Line},
        {"polyline", Element::Polyline},
        {"polygon", Element::Polygon},
        {"use", Element::Use},
        {"linearGradient", Element::LinearGradient},
        {"radialGradient", Element::RadialGradient},
        {"stop", Element::Stop},
        {"clipPath", Element::ClipPath},
        {"title", Element::Description},
        {"desc", Element::Description},
        {"metadata", Element::Description},
    };
    const auto found = kElements.find(localName(name));
    if (found == kElements.end())
        return std::nullopt;
    return found->second;
}

bool isShape(Element element) {
    switch (element) {
    case Element::Path:
    case Element::Rect:
    case Element::Circle:
    case Element::Ellipse:
    case Element::Line:
    case Element::Polyline:
    case Element::Polygon:
        return true;
    default:
        return false;
    }
}

// The paint and geometry properties of the model, which may also be set in a style attribute.
const std::set<std::string_view>& properties() {
    static const auto& kProperties = *new const std::set<std::string_view>{
        "fill",           "fill-opacity",    "fill-rule",         "stroke",  "stroke-opacity", "stroke-width",
        "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "opacity", "clip-path",      "clip-rule",
        "color",          "stop-color",      "stop-opacity",
    };
    return kProperties;
}

// Attributes that are read, or that mean nothing to a drawing without style sheets or scripts.
bool isKnownAttribute(std::string_view name) {
    static const auto& kAttributes = *new const std::set<std::string_view>{
        "x",
        "y",
        "width",
        "height",
        "rx",
        "ry",
        "cx",
        "cy",
        "r",
        "fx",
        "fy",
        "x1",
        "y1",
        "x2",
        "y2",
        "points",
        "d",
        "viewBox",
        "preserveAspectRatio",
        "offset",
        "gradientUnits",
        "gradientTransform",
        "spreadMethod",
        "clipPathUnits",
        "href",
        "xlink:href",
        "transform",
        "style",
        "id",
        "class",
        "version",
        "baseProfile",
        "xml:space",
        "xmlns",
        "enable-background",
    };
    return kAttributes.contains(name) || properties().contains(name) || name.starts_with("xmlns:") ||
           name.starts_with("data-") || name.starts_with("sodipodi:") || name.starts_with("inkscape:");
}

// ---- Numbers --------------------------------------------------------------------------------------

// A number at the start of `text` (which it consumes), or nothing when there is none.
std::optional<double> takeNumber(std::string_view& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    bool digits = i > digitsStart;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fraction = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        digits = digits || i > fraction;
    }
    if (!digits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t exponent = j;
        while (j < text.size() && isDigit(text[j]) && j - exponent < 4)
            ++j;
        if (j > exponent && !(j < text.size() && isDigit(text[j])))
            i = j;
        else if (j > exponent)
            return std::nullopt;
    }
    // Not the C library's: its numbers follow the locale. (from_chars takes no leading '+'.)
    const std::size_t sign = text[0] == '+' ? 1 : 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + sign, text.data() + i, value);
    if (error != std::errc() || end != text.data() + i || !std::isfinite(value))
        return std::nullopt;
    text.remove_prefix(i);
    return value;
}

double bounded(double value, std::string_view what) {
    if (!(std::abs(value) <= Model::kMaxNumber)) {
        char written[32];
        const auto end = std::to_chars(written, written + sizeof written, value).ptr;
        refuse(std::string(what) + " " + std::string(written, end) + " is beyond the model's bounds");
    }
    return value;
}

// A number alone (with "px" allowed when `length`).
double number(std::string_view text, std::string_view what, bool length = true) {
    std::string_view rest = trimmed(text);
    const auto value = takeNumber(rest);
    if (length && rest == "px")
        rest = {};
    if (!value || !rest.empty())
        refuse(std::string(what) + " " + quoted(text) + " is not a plain number");
    return bounded(*value, what);
}

// A number, or a percentage of a whole known only where it is used (a gradient's attribute, which
// gradients of other units may take from it).
struct NumberOrPercent {
    double value{0};
    bool percent{false};

    double of(double whole, std::string_view what) const {
        return percent ? bounded(value / 100 * whole, what) : value;
    }
};

NumberOrPercent numberOrPercent(std::string_view text, std::string_view what) {
    std::string_view rest = trimmed(text);
    if (rest.ends_with('%')) {
        rest.remove_suffix(1);
        const auto value = takeNumber(rest);
        if (!value || !rest.empty())
            refuse(std::string(what) + " " + quoted(text) + " is not a plain number");
        return {*value, true};
    }
    return {number(text, what), false};
}

void skipSeparators(std::string_view& text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == ',')
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
}

std::vector<double> numberList(std::string_view text, std::string_view what, std::size_t& points) {
    std::vector<double> numbers;
    std::string_view rest = trimmed(text);
    while (!rest.empty()) {
        const auto value = takeNumber(rest);
        if (!value)
            refuse(std::string(what) + " " + quoted(text) + " is not a list of numbers");
        numbers.push_back(bounded(*value, what));
        if (++points > Model::kMaxPathPoints)
            refuse("the paths hold more than " + std::to_string(Model::kMaxPathPoints) + " points");
        skipSeparators(rest);
    }
    return numbers;
}

double opacity(std::string_view text, std::string_view what) {
    std::string_view rest = trimmed(text);
    const auto value = takeNumber(rest);
    double result = value.value_or(0);
    if (rest == "%")
        result /= 100;
    else if (!value || !rest.empty())
        refuse(std::string(what) + " " + quoted(text) + " is not a plain number");
    return std::clamp(result, 0.0, 1.0);
}

// ---- Transforms -----------------------------------------------------------------------------------

Matrix checkedMatrix(const Matrix& m, std::string_view text) {
    for (const double entry : {m.a, m.b, m.c, m.d, m.e, m.f})
        if (!(std::abs(entry) <= Model::kMaxNumber))
            refuse("the transform " + quoted(text) + " is beyond the model's bounds");
    return m;
}

Matrix transform(std::string_view text) {
    Matrix result;
    std::string_view rest = trimmed(text);
    constexpr double kRadians = 3.14159265358979323846 / 180;
    while (!rest.empty()) {
        const auto open = rest.find('(');
        const auto close = rest.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            refuse("the transform " + quoted(text) + " is not read");
        const std::string_view name = trimmed(rest.substr(0, open));
        std::string_view arguments = rest.substr(open + 1, close - open - 1);
        std::vector<double> v;
        arguments = trimmed(arguments);
        while (!arguments.empty()) {
            const auto value = takeNumber(arguments);
            if (!value || v.size() == 6)
                refuse("the transform " + quoted(text) + " is not read");
            v.push_back(bounded(*value, "a transform's number"));
            skipSeparators(arguments);
        }
        Matrix step;
        if (name == "matrix" && v.size() == 6) {
            step = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
            step.e = v[0];
            step.f = v.size() == 2 ? v[1] : 0;
        } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
            step.a = v[0];
            step.d = v.size() == 2 ? v[1] : v[0];
        } else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
            const double c = std::cos(v[0] * kRadians), s = std::sin(v[0] * kRadians);
            const Matrix rotation{c, s, -s, c, 0, 0};
            if (v.size() == 3)
                step = Matrix{1, 0, 0, 1, v[1], v[2]} * rotation * Matrix{1, 0, 0, 1, -v[1], -v[2]};
            else
                step = rotation;
        } else if (name == "skewX" && v.size() == 1 && std::abs(v[0]) < 89) {
            step.c = std::tan(v[0] * kRadians);
        } else if (name == "skewY" && v.size() == 1 && std::abs(v[0]) < 89) {
            step.b = std::tan(v[0] * kRadians);
        } else {
            refuse("the transform " + quoted(text) + " is not read");
        }
        result = checkedMatrix(result * step, text);
        rest = rest.substr(close + 1);
        skipSeparators(rest);
    }
    return result;
}

// ---- Colours and paints ---------------------------------------------------------------------------

std::optional<Model::Color> namedColor(std::string_view name) {
    static const auto& kNames = *new const std::map<std::string_view, std::uint32_t>{
        {"black", 0x000000},   {"white", 0xffffff},   {"red", 0xff0000},    {"green", 0x008000},
        {"blue", 0x0000ff},    {"yellow", 0xffff00},  {"cyan", 0x00ffff},   {"aqua", 0x00ffff},
        {"magenta", 0xff00ff}, {"fuchsia", 0xff00ff}, {"gray", 0x808080},   {"grey", 0x808080},
        {"silver", 0xc0c0c0},  {"maroon", 0x800000},  {"olive", 0x808000},  {"lime", 0x00ff00},
        {"teal", 0x008080},    {"navy", 0x000080},    {"purple", 0x800080}, {"orange", 0xffa500},
    };
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowered);
    const auto found = kNames.find(lower);
    if (found == kNames.end())
        return std::nullopt;
    return Model::Color{std::uint8_t(found->second >> 16), std::uint8_t(found->second >> 8),
                        std::uint8_t(found->second)};
}

int hexDigit(char c) {
    if (isDigit(c))
        return c - '0';
    c = lowered(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A colour, or nothing for "currentColor".
std::optional<Model::Color> color(std::string_view text) {
    const std::string_view value = trimmed(text);
    if (equalsLowered(value, "currentcolor"))
        return std::nullopt;
    if (value.starts_with('#') && (value.size() == 4 || value.size() == 7)) {
        int digits[6];
        for (std::size_t i = 1; i < value.size(); ++i)
            if ((digits[i - 1] = hexDigit(value[i])) < 0)
                refuse("the colour " + quoted(text) + " is not read");
        if (value.size() == 4)
            return Model::Color{std::uint8_t(digits[0] * 17), std::uint8_t(digits[1] * 17),
                                std::uint8_t(digits[2] * 17)};
        return Model::Color{std::uint8_t(digits[0] * 16 + digits[1]),
                            std::uint8_t(digits[2] * 16 + digits[3]),
                            std::uint8_t(digits[4] * 16 + digits[5])};
    }
    if (value.starts_with("rgb(") && value.ends_with(')')) {
        std::string_view rest = trimmed(value.substr(4, value.size() - 5));
        std::uint8_t channels[3];
        for (int i = 0; i < 3; ++i) {
            const auto channel = takeNumber(rest);
            if (!channel)
                refuse("the colour " + quoted(text) + " is not read");
            double scaled = *channel;
            if (!rest.empty() && rest.front() == '%') {
                rest.remove_prefix(1);
                scaled = scaled * 255 / 100;
            }
            channels[i] = std::uint8_t(std::lround(std::clamp(scaled, 0.0, 255.0)));
            skipSeparators(rest);
        }
        if (!rest.empty())
            refuse("the colour " + quoted(text) + " is not read");
        return Model::Color{channels[0], channels[1], channels[2]};
    }
    if (auto named = namedColor(value))
        return named;
    refuse("the colour " + quoted(text) + " is not read");
}

// The id an address "url(#id)" or "#id" names.
std::string_view fragment(std::string_view text, bool inUrl) {
    std::string_view value = trimmed(text);
    if (inUrl) {
        if (!value.starts_with("url(") || !value.ends_with(')'))
            refuse("the address " + quoted(text) + " is not a url(#…) of the document");
        value = trimmed(value.substr(4, value.size() - 5));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    if (!value.starts_with('#') || value.size() < 2)
        refuse("the address " + quoted(text) + " is not a reference within the document");
    return value.substr(1);
}

// ---- The reader -----------------------------------------------------------------------------------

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

    Model read() {
        indexElements();
        readRoot();
        Inherited inherited;
        const Declared& rootDeclared = textOf(m_root).declared();
        rootDeclared.applyTo(inherited);
        Model::Node top;
        top.opacity = rootDeclared.opacity.value_or(1);
        if (rootDeclared.clipPath)
            top.clipPath = clipPath(*rootDeclared.clipPath);
        countElement();
        readChildren(m_root, inherited, top.children, 1, 0);
        // The root draws as a group only when it has a group's effect: the written document then reads
        // back to the same model.
        if (top.opacity == 1 && !top.clipPath)
            m_model.children = std::move(top.children);
        else
            m_model.children.push_back(std::move(top));
        return std::move(m_model);
    }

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
    void indexElements() {
        std::size_t count = 0;
        int depth = 0;
        pugi::xml_node node = m_root;
        while (node) {
            if (node.type() == pugi::node_element) {
                const auto element = elementOf(node.name());
                if (!element)
                    refuse("the element <" + std::string(localName(node.name())) + "> is not drawn");
                if (depth >= Model::kMaxDepth)
                    refuse("the elements are nested deeper than " + std::to_string(Model::kMaxDepth));
                if (++count > 4 * Model::kMaxElements)
                    refuse("the document holds more than " + std::to_string(4 * Model::kMaxElements) +
                           " elements");
                if (*element == Element::Svg && node != m_root)
                    refuse("the element <svg> is not drawn inside another");
                if (const auto id = node.attribute("id"))
                    m_ids.emplace(id.value(), node);
                // Never drawn: what they hold is not read at all.
                if (*element != Element::Description && node.first_child()) {
                    node = node.first_child();
                    ++depth;
                    continue;
                }
            }
            while (node && node != m_root && !node.next_sibling()) {
                node = node.parent();
                --depth;
            }
            if (!node || node == m_root)
                break;
            node = node.next_sibling();
        }
    }

    void readRoot() {
        const auto width = m_root.attribute("width");
        const auto height = m_root.attribute("height");
        if (const auto box = m_root.attribute("viewBox")) {
            std::size_t points = 0;
            const auto v = numberList(box.value(), "the view box", points);
            if (v.size() != 4 || !(v[2] > 0) || !(v[3] > 0))
                refuse("the view box " + quoted(box.value()) + " is not read");
            m_model.viewBox = {v[0], v[1], v[2], v[3]};
        }
        const bool hasBox = m_root.attribute("viewBox");
        m_model.width = width ? number(width.value(), "the width") : m_model.viewBox[2];
        m_model.height = height ? number(height.value(), "the height") : m_model.viewBox[3];
        if (!(m_model.width > 0) || !(m_model.height > 0))
            refuse("the document declares no size");
        if (!hasBox)
            m_model.viewBox = {0, 0, m_model.width, m_model.height};
        // The picture is the view box enlarged to the canvas: a box too small for that (a denormal one
        // the SVG library ignores and then draws the content as it is) is not drawn.
        for (const double side : {m_model.viewBox[2], m_model.viewBox[3]})
            if (!std::isnormal(side) || side < kMinViewBoxSide)
                refuse(hasBox ? "the view box " + quoted(m_root.attribute("viewBox").value()) +
                                    " is too small to draw"
                              : std::string("the document's size is too small to draw"));
        if (const auto aspect = m_root.attribute("preserveAspectRatio")) {
            const std::string_view value = trimmed(aspect.value());
            static const auto& kAligns = *new const std::set<std::string_view>{
                "none",     "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid",
                "xMidYMid", "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
            const auto space = value.find(' ');
            const std::string_view align = value.substr(0, space);
            const std::string_view mode =
                space == std::string_view::npos ? "meet" : trimmed(value.substr(space));
            if (!kAligns.contains(align) || (mode != "meet" && mode != "slice"))
                refuse("the preserveAspectRatio " + quoted(value) + " is not read");
            m_model.preserveAspectRatio =
                std::string(align) + (align == "none" ? "" : " " + std::string(mode));
        }
    }

    // The smallest side of a view box.
    static constexpr double kMinViewBoxSide = 1e-6;

    void countElement() {
        if (++m_elements > Model::kMaxElements)
            refuse("the document draws more than " + std::to_string(Model::kMaxElements) + " elements");
    }

    static Model::LineCap lineCap(std::string_view value) {
        value = trimmed(value);
        if (value == "butt")
            return Model::LineCap::Butt;
        if (value == "round")
            return Model::LineCap::Round;
        if (value == "square")
            return Model::LineCap::Square;
        refuse("the line cap " + quoted(value) + " is not read");
    }

    static Model::LineJoin lineJoin(std::string_view value) {
        value = trimmed(value);
        if (value == "miter")
            return Model::LineJoin::Miter;
        if (value == "round")
            return Model::LineJoin::Round;
        if (value == "bevel")
            return Model::LineJoin::Bevel;
        refuse("the line join " + quoted(value) + " is not read");
    }

    static bool evenOdd(std::string_view value) {
        value = trimmed(value);
        if (value != "nonzero" && value != "evenodd")
            refuse("the rule " + quoted(value) + " is not read");
        return value == "evenodd";
    }

    // What `properties` sets, checked as it is read.
    Declared declare(const Properties& properties) {
        Declared declared;
        if (auto v = properties["color"])
            declared.color = color(*v);
        if (auto v = properties["fill"]) {
            declared.fill = trimmed(*v);
            checkPaint(*declared.fill);
        }
        if (auto v = properties["stroke"]) {
            declared.stroke = trimmed(*v);
            checkPaint(*declared.stroke);
        }
        if (auto v = properties["fill-opacity"])
            declared.fillOpacity = opacity(*v, "the fill opacity");
        if (auto v = properties["stroke-opacity"])
            declared.strokeOpacity = opacity(*v, "the stroke opacity");
        if (auto v = properties["fill-rule"])
            declared.fillEvenOdd = evenOdd(*v);
        if (auto v = properties["clip-rule"])
            declared.clipEvenOdd = evenOdd(*v);
        if (auto v = properties["stroke-width"]) {
            declared.strokeWidth = number(*v, "the stroke width");
            if (*declared.strokeWidth < 0)
                refuse("the stroke width is negative");
        }
        if (auto v = properties["stroke-linecap"])
            declared.lineCap = lineCap(*v);
        if (auto v = properties["stroke-linejoin"])
            declared.lineJoin = lineJoin(*v);
        if (auto v = properties["stroke-miterlimit"]) {
            declared.miterLimit = number(*v, "the miter limit", false);
            if (*declared.miterLimit < 1)
                refuse("the miter limit is below 1");
        }
        if (auto v = properties["opacity"])
            declared.opacity = opacity(*v, "the opacity");
        if (auto v = properties["clip-path"]; v && trimmed(*v) != "none")
            declared.clipPath = trimmed(*v);
        return declared;
    }

    // A paint as written, checked where it is set; its gradient joins the model only where a shape paints
    // with it, so that the model holds nothing it does not draw.
    void checkPaint(std::string_view text) {
        const std::string_view value = trimmed(text);
        if (value == "none")
            return;
        if (value.starts_with("url(")) {
            const Element kind = *elementOf(address(value, true).name());
            if (kind != Element::LinearGradient && kind != Element::RadialGradient)
                refuse("a paint names something that is not a gradient");
            return;
        }
        (void)color(value);
    }

    // A paint as written, resolved once however many shapes inherit it or <use> copies them (the
    // texts are the document's own, which stay put while it is read); "currentColor" takes `current`.
    Model::Paint paint(std::string_view text, Model::Color current) {
        auto& known = m_paints[{text.data(), text.size()}];
        if (!known)
            known = resolvedPaint(text);
        Model::Paint result = known->paint;
        if (known->current)
            result.color = current;
        return result;
    }

    struct ResolvedPaint {
        Model::Paint paint;
        bool current{false};
    };

    ResolvedPaint resolvedPaint(std::string_view text) {
        ResolvedPaint result;
        const std::string_view value = trimmed(text);
        if (value == "none")
            return result;
        if (value.starts_with("url(")) {
            result.paint.kind = Model::Paint::Kind::Gradient;
            result.paint.gradient = gradient(address(value, true));
            return result;
        }
        result.paint.kind = Model::Paint::Kind::Color;
        const auto parsed = color(value);
        result.paint.color = parsed.value_or(Model::Color{});
        result.current = !parsed;
        return result;
    }

    Model::Style style(const Inherited& inherited) {
        Model::Style style;
        style.fill = paint(inherited.fill, inherited.color);
        style.fillOpacity = inherited.fillOpacity;
        style.fillEvenOdd = inherited.fillEvenOdd;
        style.stroke = paint(inherited.stroke, inherited.color);
        style.strokeOpacity = inherited.strokeOpacity;
        style.strokeWidth = inherited.strokeWidth;
        style.lineCap = inherited.lineCap;
        style.lineJoin = inherited.lineJoin;
        style.miterLimit = inherited.miterLimit;
        style.clipEvenOdd = inherited.clipEvenOdd;
        return style;
    }

    // The element an address names, looked up once for each text of it: an address repeated by <use>
    // copies or by gradients that take from one may be long.
    pugi::xml_node address(std::string_view text, bool inUrl) {
        auto& known = m_addresses[{text.data(), text.size(), inUrl}];
        if (!known)
            known = referenced(fragment(text, inUrl));
        return known;
    }

    pugi::xml_node referenced(std::string_view id) const {
        const auto found = m_ids.find(id);
        if (found == m_ids.end())
            refuse("the reference #" + std::string(id.substr(0, 40)) + " names nothing in the document");
        return found->second;
    }

    std::optional<std::string_view> href(pugi::xml_node element) {
        const ElementAttributes& attributes = textOf(element).attributes;
        if (const auto a = attributes["href"])
            return a;
        return attributes["xlink:href"];
    }

    // The element's children into `out`: `depth` is the nesting of `out`'s nodes, `useDepth` how many
    // <use> copies they are inside.
    void readChildren(pugi::xml_node parent, const Inherited& inherited, std::vector<Model::Node>& out,
                      int depth, int useDepth) {
        for (const auto child : parent.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (auto node = readDrawn(child, inherited, depth, useDepth))
                out.push_back(std::move(*node));
        }
    }

    // A drawn element (a group, a shape or a <use>) as a node; nothing for what is not drawn where it is.
    std::optional<Model::Node> readDrawn(pugi::xml_node element, const Inherited& parentInherited, int depth,
                                         int useDepth) {
        const Element kind = *elementOf(element.name());
        if (kind != Element::Group && kind != Element::Use && !isShape(kind))
            return std::nullopt;
        if (depth >= Model::kMaxDepth)
            refuse("the elements are nested deeper than " + std::to_string(Model::kMaxDepth));
        // A <use> that names nothing draws nothing.
        if (kind == Element::Use && !href(element))
            return std::nullopt;
        countElement();
        ElementText& text = textOf(element);
        const Declared& declared = text.declared();
        Inherited inherited = parentInherited;
        declared.applyTo(inherited);
        Model::Node node;
        node.transform = text.transform();
        node.opacity = declared.opacity.value_or(1);
        if (declared.clipPath)
            node.clipPath = clipPath(*declared.clipPath);
        if (kind == Element::Group) {
            readChildren(element, inherited, node.children, depth + 1, useDepth);
            return node;
        }
        if (kind == Element::Use) {
            const pugi::xml_node referencedElement = address(*href(element), false);
            if (std::find(m_using.begin(), m_using.end(), referencedElement) != m_using.end())
                refuse("a <use> leads back to itself");
            for (auto up = element.parent(); up; up = up.parent())
                if (up == referencedElement)
                    refuse("a <use> leads back to itself");
            if (useDepth >= Model::kMaxUseDepth)
                refuse("<use> draws <use> deeper than " + std::to_string(Model::kMaxUseDepth));
            const Element targetKind = *elementOf(referencedElement.name());
            if (targetKind != Element::Group && targetKind != Element::Use && !isShape(targetKind))
                refuse("a <use> draws an element that is not drawn");
            const auto [x, y] = text.offset();
            node.transform = node.transform * Matrix{1, 0, 0, 1, x, y};
            m_using.push_back(referencedElement);
            if (auto copy = readDrawn(referencedElement, inherited, depth + 1, useDepth + 1))
                node.children.push_back(std::move(*copy));
            m_using.pop_back();
            return node;
        }
        node.kind = Model::Node::Kind::Shape;
        node.style = style(inherited);
        node.shape = text.shape(kind);
        return node;
    }

    static double attributeNumber(const ElementAttributes& attributes, const char* name, double otherwise) {
        const auto a = attributes[name];
        return a ? number(*a, name) : otherwise;
    }

    Model::Shape shape(const ElementAttributes& attributes, Element kind) {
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
            shape.kind =
                kind == Element::Polygon ? Model::Shape::Kind::Polygon : Model::Shape::Kind::Polyline;
            shape.numbers = numberList(attributes["points"].value_or(""), "the points", m_points);
            if (shape.numbers.size() % 2)
                shape.numbers.pop_back();
            break;
        default:
            break;
        }
        return shape;
    }

    std::vector<Model::Segment> pathData(std::string_view text) {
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
        auto flag = [&]() {
            skipSeparators(rest);
            if (rest.empty() || (rest.front() != '0' && rest.front() != '1'))
                fail();
            const double value = rest.front() == '1';
            rest.remove_prefix(1);
            return value;
        };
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
            if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos) {
                command = c;
                rest.remove_prefix(1);
            } else if (command == 0 || command == 'Z' || command == 'z') {
                fail();
            }
            if (segments.empty() && command != 'M' && command != 'm')
                fail();
            const bool relative = command >= 'a';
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

    std::size_t gradient(pugi::xml_node element) {
        if (const auto known = m_gradients.find(element.internal_object()); known != m_gradients.end())
            return known->second;
        const Element kind = *elementOf(element.name());
        if (kind != Element::LinearGradient && kind != Element::RadialGradient)
            refuse("a paint names something that is not a gradient");
        // The chain of gradients it takes attributes and stops from, nearest first.
        std::vector<pugi::xml_node> chain{element};
        for (auto next = href(element); next;) {
            const pugi::xml_node further = address(*next, false);
            if (std::find(chain.begin(), chain.end(), further) != chain.end())
                refuse("a gradient leads back to itself");
            const Element furtherKind = *elementOf(further.name());
            if (furtherKind != Element::LinearGradient && furtherKind != Element::RadialGradient)
                refuse("a gradient takes from something that is not a gradient");
            if (chain.size() >= std::size_t(Model::kMaxUseDepth))
                refuse("gradients take from each other deeper than " + std::to_string(Model::kMaxUseDepth));
            chain.push_back(further);
            next = href(further);
        }
        // Each value is read once, in the nearest gradient of the chain that has it, however many
        // gradients take it from there.
        auto holder = [&](const char* name) -> ElementText* {
            for (const auto& link : chain)
                if (ElementText& text = textOf(link); text.attributes[name])
                    return &text;
            return nullptr;
        };
        auto attribute = [&](const char* name) -> std::optional<std::string_view> {
            ElementText* text = holder(name);
            return text ? text->attributes[name] : std::nullopt;
        };
        Model::Gradient g;
        g.radial = kind == Element::RadialGradient;
        if (auto units = attribute("gradientUnits")) {
            if (*units != "userSpaceOnUse" && *units != "objectBoundingBox")
                refuse("the gradient units " + quoted(*units) + " are not read");
            g.userSpace = *units == "userSpaceOnUse";
        }
        if (auto spread = attribute("spreadMethod")) {
            if (*spread == "reflect")
                g.spread = Model::Gradient::Spread::Reflect;
            else if (*spread == "repeat")
                g.spread = Model::Gradient::Spread::Repeat;
            else if (*spread != "pad")
                refuse("the spread method " + quoted(*spread) + " is not read");
        }
        if (ElementText* text = holder("gradientTransform"))
            g.transform = text->gradientTransform();
        const double w = g.userSpace ? m_model.viewBox[2] : 1;
        const double h = g.userSpace ? m_model.viewBox[3] : 1;
        const double diagonal = g.userSpace ? std::sqrt((w * w + h * h) / 2) : 1;
        auto value = [&](const char* name, double otherwise, double whole) {
            ElementText* text = holder(name);
            return text ? text->gradientNumber(name)->of(whole, name) : otherwise;
        };
        if (g.radial) {
            g.v[0] = value("cx", 0.5 * w, w);
            g.v[1] = value("cy", 0.5 * h, h);
            g.v[2] = value("r", 0.5 * diagonal, diagonal);
            g.v[3] = value("fx", g.v[0], w);
            g.v[4] = value("fy", g.v[1], h);
            if (g.v[2] < 0)
                refuse("a gradient's radius is negative");
        } else {
            g.v[0] = value("x1", 0, w);
            g.v[1] = value("y1", 0, h);
            g.v[2] = value("x2", w, w);
            g.v[3] = value("y2", 0, h);
        }
        // The stops of the nearest gradient of the chain that has any.
        for (const auto& link : chain) {
            for (const auto stop : link.children()) {
                if (stop.type() != pugi::node_element)
                    continue;
                if (*elementOf(stop.name()) != Element::Stop)
                    refuse("a gradient holds something other than stops");
                Model::Stop s = textOf(stop).stop();
                if (!g.stops.empty())
                    s.offset = std::max(s.offset, g.stops.back().offset);
                g.stops.push_back(s);
                if (++m_stops > Model::kMaxStops)
                    refuse("the gradients hold more than " + std::to_string(Model::kMaxStops) + " stops");
            }
            if (!g.stops.empty())
                break;
        }
        m_model.gradients.push_back(std::move(g));
        m_gradients.emplace(element.internal_object(), m_model.gradients.size() - 1);
        return m_model.gradients.size() - 1;
    }

    Model::Stop stop(ElementText& text) {
        const Properties& properties = text.properties();
        Model::Stop s;
        if (const auto offset = text.attributes["offset"])
            s.offset = opacity(*offset, "the stop offset");
        Model::Color current;
        if (auto c = properties["color"])
            current = color(*c).value_or(current);
        if (auto c = properties["stop-color"])
            s.color = color(*c).value_or(current);
        if (auto o = properties["stop-opacity"])
            s.opacity = opacity(*o, "the stop opacity");
        return s;
    }

    std::size_t clipPath(std::string_view written) {
        const pugi::xml_node element = address(written, true);
        if (const auto known = m_clipPaths.find(element.internal_object()); known != m_clipPaths.end())
            return known->second;
        if (*elementOf(element.name()) != Element::ClipPath)
            refuse("a clip-path names something that is not a clip path");
        if (m_inClipPath)
            refuse("a clip path is clipped in turn");
        m_inClipPath = true;
        Model::ClipPath clip;
        ElementText& text = textOf(element);
        const Properties& properties = text.properties();
        if (properties["clip-path"])
            refuse("a clip path is clipped in turn");
        if (const auto units = text.attributes["clipPathUnits"]) {
            const std::string_view value = *units;
            // Clip paths in the units of what they clip are left out: their cost follows that box.
            if (value != "userSpaceOnUse")
                refuse("the clip path units " + quoted(value) + " are not read");
        }
        clip.transform = text.transform();
        Inherited inherited;
        text.declared().applyTo(inherited);
        for (const auto child : element.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const Element kind = *elementOf(child.name());
            if (kind == Element::Description)
                continue;
            if (!isShape(kind))
                refuse("a clip path holds something other than shapes");
            auto node = readDrawn(child, inherited, 1, 0);
            if (node && node->clipPath)
                refuse("a clip path's shape is clipped in turn");
            if (node)
                clip.shapes.push_back(std::move(*node));
        }
        m_inClipPath = false;
        m_model.clipPaths.push_back(std::move(clip));
        m_clipPaths.emplace(element.internal_object(), m_model.clipPaths.size() - 1);
        return m_model.clipPaths.size() - 1;
    }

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

} // namespace
} // namespace modelreading

SvgModelReader::Reading SvgModelReader::read(std::span<const std::uint8_t> data) {
    using namespace modelreading;
    Reading reading;
    try {
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        checkText(text);
        pugi::xml_document document;
        // No entities but XML's own are expanded; comments and the declaration are skipped.
        const auto parsed = document.load_buffer(data.data(), data.size(),
                                                 pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol,
                                                 pugi::encoding_utf8);
        if (!parsed)
            refuse(std::string("the document is not well-formed XML: ") + parsed.description());
        const pugi::xml_node root = document.document_element();
        if (!root || !elementOf(root.name()) || *elementOf(root.name()) != Element::Svg)
            refuse("the document's root is not <svg>");
        reading.model = modelreading::Reader(root).read();
    } catch (const Refused& refused) {
        reading.model.reset();
        reading.refusal = refused.why;
    }
    return reading;
}

} // namespace gfx::codec
