#include "SvgDocumentCheck.h"

#include "SvgAllowlist.h"

#include <core/AppendUtf8.h>
#include <core/Hex.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gfx::codec {

namespace {

using Refusal = std::optional<std::string>;

// Counts stop growing here, far beyond every limit and far from overflowing when multiplied.
constexpr std::uint64_t kSaturated = std::uint64_t(1) << 40;

std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b) {
    return std::min(a + b, kSaturated);
}

std::uint64_t saturatedProduct(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0)
        return 0;
    return a > kSaturated / b ? kSaturated : std::min(a * b, kSaturated);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string loweredText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowered);
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (isSpace(text.front()) || text.front() == '\f'))
        text.remove_prefix(1);
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\f'))
        text.remove_suffix(1);
    return text;
}

// The name after any namespace prefix.
std::string_view localName(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// `raw` with its character references and the five predefined entities replaced, as the XML parser
// reads it (no other entity can exist without a DOCTYPE); nothing when a reference is malformed.
std::optional<std::string> xmlDecoded(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const auto end = raw.find(';', i);
        if (end == std::string_view::npos || end - i > 12)
            return std::nullopt;
        const std::string_view name = raw.substr(i + 1, end - i - 1);
        i = end;
        if (!name.empty() && name.front() == '#') {
            const bool hex = name.size() > 1 && name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty())
                return std::nullopt;
            std::uint32_t code = 0;
            for (const char c : digits) {
                const int digit = hex ? core::hex::digitValue(c) : (isDigit(c) ? c - '0' : -1);
                if (digit < 0)
                    return std::nullopt;
                code = code * (hex ? 16 : 10) + std::uint32_t(digit);
                if (code > 0x10ffff)
                    return std::nullopt;
            }
            if (code == 0)
                return std::nullopt;
            core::appendUtf8(out, code);
            continue;
        }
        static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
            {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
        const auto entity = std::find_if(kEntities.begin(), kEntities.end(),
                                         [&](const auto& known) { return known.first == name; });
        if (entity == kEntities.end())
            return std::nullopt;
        out += entity->second;
    }
    return out;
}

// `text` as the CSS parser reads it (escapes resolved, line continuations removed), without the tabs
// and line breaks that URL parsing drops; ASCII letters lowered when `lower`.
std::string cssResolved(std::string_view text, bool lower) {
    std::string out;
    out.reserve(text.size());
    auto put = [&](std::uint32_t code) {
        if (code == '\t' || code == '\n' || code == '\r')
            return;
        if (code < 0x80)
            out += lower ? lowered(char(code)) : char(code);
        else
            core::appendUtf8(out, code);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < 0x80)
                put(std::uint32_t(c));
            else
                out += c;
            continue;
        }
        if (i + 1 == text.size())
            break;
        const char next = text[i + 1];
        if (core::hex::digitValue(next) >= 0) {
            std::uint32_t code = 0;
            std::size_t j = i + 1;
            for (; j < text.size() && j - i <= 6 && core::hex::digitValue(text[j]) >= 0; ++j)
                code = code * 16 + std::uint32_t(core::hex::digitValue(text[j]));
            if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n')
                j += 2;
            else if (j < text.size() && (isSpace(text[j]) || text[j] == '\f'))
                ++j;
            put(code == 0 || code > 0x10ffff ? 0xfffd : code);
            i = j - 1;
        } else if (next == '\n' || next == '\r' || next == '\f') {
            i += next == '\r' && i + 2 < text.size() && text[i + 2] == '\n' ? 2 : 1;
        } else {
            if (static_cast<unsigned char>(next) < 0x80)
                put(std::uint32_t(next));
            else
                out += next;
            ++i;
        }
    }
    return out;
}

// `text` lowered, without tabs and line breaks: how URL parsing reads it.
std::string urlResolved(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r')
            out += lowered(c);
    return out;
}

bool isSchemeCharacter(char c) {
    return isLetter(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

// Whether `decoded` (XML references resolved) holds a data: address, read either as a URL or as CSS.
bool namesDataAddress(std::string_view decoded) {
    for (const std::string& text : {urlResolved(decoded), cssResolved(decoded, true)}) {
        for (auto at = text.find("data:"); at != std::string::npos; at = text.find("data:", at + 1))
            if (at == 0 || !isSchemeCharacter(text[at - 1]))
                return true;
    }
    return false;
}

bool mentionsUrlFunction(std::string_view decoded) {
    return urlResolved(decoded).find("url(") != std::string::npos ||
           cssResolved(decoded, true).find("url(") != std::string::npos;
}

// The ids that url(#id) in `text` (read as is) points at.
void addUrlTargets(std::string_view text, std::vector<std::string>& ids) {
    const std::string lower = loweredText(text);
    for (auto at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 1)) {
        std::size_t start = at + 4;
        while (start < text.size() && (isSpace(text[start]) || text[start] == '\f'))
            ++start;
        const char quote =
            start < text.size() && (text[start] == '"' || text[start] == '\'') ? text[start] : 0;
        if (quote)
            ++start;
        const auto end = text.find(quote ? quote : ')', start);
        const std::string_view target =
            trimmed(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (const auto hash = target.rfind('#'); hash != std::string_view::npos)
            ids.emplace_back(target.substr(hash + 1));
    }
}

// url(#id) targets of an attribute value, spelt plainly or with CSS escapes.
void addUrlReferences(std::string_view decoded, std::vector<std::string>& ids) {
    addUrlTargets(decoded, ids);
    addUrlTargets(cssResolved(decoded, false), ids);
}

// Properties that make the SVG library draw an element into a layer of its own, the size of the
// picture, and composite it.
bool makesLayer(std::string_view property) {
    return property == "opacity" || property == "mix-blend-mode" || property == "isolation";
}

// Whether CSS `text` (escapes resolved, lowered) sets a property that makes layers.
bool setsLayerProperty(std::string_view text) {
    for (const std::string_view property : {"opacity", "mix-blend-mode", "isolation"}) {
        for (auto at = text.find(property); at != std::string_view::npos; at = text.find(property, at + 1))
            if (at == 0 || !(isLetter(text[at - 1]) || text[at - 1] == '-'))
                return true;
    }
    return false;
}

struct StyleAttribute {
    // The url(#id) targets of its marker properties.
    std::vector<std::string> markers;
    bool makesLayer{false};
};

StyleAttribute readStyleAttribute(std::string_view decoded) {
    StyleAttribute read;
    std::string style = cssResolved(decoded, false);
    for (auto open = style.find("/*"); open != std::string::npos; open = style.find("/*", open)) {
        const auto close = style.find("*/", open + 2);
        style.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
    }
    std::string_view rest = style;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        const std::string_view declaration = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string property = loweredText(trimmed(declaration.substr(0, colon)));
        if (property.starts_with("marker"))
            addUrlTargets(declaration.substr(colon + 1), read.markers);
        read.makesLayer = read.makesLayer || makesLayer(property);
    }
    return read;
}

// Numbers and command letters of path data or a points list: at least the vertices drawn, more for
// curves (whose commands take more numbers).
std::uint64_t pathPoints(std::string_view data) {
    std::uint64_t count = 0;
    bool inNumber = false, sawDot = false, sawExponent = false;
    char previous = 0;
    for (const char c : data) {
        if (isDigit(c)) {
            if (!inNumber) {
                ++count;
                inNumber = true;
                sawDot = sawExponent = false;
            }
        } else if (c == '.') {
            if (!inNumber || sawDot || sawExponent) {
                ++count;
                inNumber = true;
                sawExponent = false;
            }
            sawDot = true;
        } else if ((c == 'e' || c == 'E') && inNumber && !sawExponent) {
            sawExponent = true;
        } else if ((c == '+' || c == '-') && inNumber && (previous == 'e' || previous == 'E')) {
            // The exponent's sign.
        } else {
            inNumber = false;
            if (isLetter(c))
                ++count;
        }
        previous = c;
    }
    return count;
}

// The sum of the magnitudes of the numbers in `text` (path data, points, a length); infinite for a
// number beyond a double.
double magnitudeSum(std::string_view text) {
    double sum = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t start = i + (c == '+' ? 1 : 0);
        if (isDigit(c) || c == '.' || c == '-' || c == '+') {
            double number = 0;
            const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), number);
            if (error == std::errc::result_out_of_range)
                return std::numeric_limits<double>::infinity();
            if (error == std::errc() && end > text.data() + start) {
                sum += std::fabs(number);
                i = std::size_t(end - text.data());
                continue;
            }
        }
        ++i;
    }
    return sum;
}

// A length written as a plain number, in user units (an optional "px" means the same); nothing for
// units, percentages and keywords, which scale with what is around the element.
std::optional<double> plainLength(std::string_view text) {
    text = trimmed(text);
    if (const auto important = text.find('!'); important != std::string_view::npos)
        text = trimmed(text.substr(0, important));
    if (text.ends_with("px"))
        text.remove_suffix(2);
    double number = 0;
    const char* first = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A stroke-dasharray: "none", or at most kMaxDashEntries plain lengths, none negative. Its period (what
// one round of its entries covers) goes to `period`, their number to `entries`; a period of 0 draws no
// dashes.
Refusal readDashes(std::string_view text, double& period, std::size_t& entries) {
    period = 0;
    entries = 0;
    text = trimmed(text);
    if (const auto important = text.find('!'); important != std::string_view::npos)
        text = trimmed(text.substr(0, important));
    if (text == "none" || text == "inherit" || text.empty())
        return std::nullopt;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find_first_of(", \t\n\r\f", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        const auto length = plainLength(entry);
        if (!length || *length < 0)
            return "its stroke-dasharray \"" + std::string(text.substr(0, 40)) +
                   "\" is not a list of plain lengths";
        if (++entries > SvgDocumentCheck::kMaxDashEntries)
            return "its stroke-dasharray has more than " + std::to_string(SvgDocumentCheck::kMaxDashEntries) +
                   " entries";
        period += *length;
    }
    return std::nullopt;
}

struct Node {
    std::vector<std::uint32_t> children;
    // Ids of what this element draws again: once each, or at every vertex for markers.
    std::vector<std::string> references;
    std::vector<std::string> markers;
    std::uint64_t pathPoints{0};
    std::uint64_t textBytes{0};
    // At least the length of its outline, in its own user units.
    double outline{0};
    // Layers of the picture's size it is drawn through, or the like cost per pixel: a mask (two, its
    // own and the masked content), a pattern tile, a radial gradient, group opacity or blending.
    std::uint64_t layers{0};
};

// What one element draws, its references followed.
struct Drawn {
    std::uint64_t elements{0};
    std::uint64_t pathPoints{0};
    std::uint64_t textBytes{0};
    std::uint64_t layers{0};
    double outline{0};

    void add(const Drawn& part, std::uint64_t times) {
        elements = saturatedSum(elements, saturatedProduct(part.elements, times));
        pathPoints = saturatedSum(pathPoints, saturatedProduct(part.pathPoints, times));
        textBytes = saturatedSum(textBytes, saturatedProduct(part.textBytes, times));
        layers = saturatedSum(layers, saturatedProduct(part.layers, times));
        outline = std::min(outline + part.outline * double(times), double(kSaturated));
    }
};

// One pass over the text: the markup rules, then the element tree with its references.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    Refusal read();
    // What the root draws once every reference is followed, into `root`.
    Refusal measure(Drawn& root) const;
    // At most how many dashes the root's dashed strokes draw: every outline dashed as densely as any.
    double dashes(const Drawn& root) const;

private:
    struct Open {
        std::uint32_t node;
        std::string_view name;
        bool insideText;
        // The element's own character data, as the SVG library joins it (style sheets, text).
        std::string text;
    };

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_position).starts_with(prefix); }
    void skipSpaces() {
        while (m_position < m_text.size() && isSpace(m_text[m_position]))
            ++m_position;
    }
    std::string_view readName();
    Refusal readDeclaration();
    Refusal readCharacters(std::string_view raw, bool decode);
    Refusal readStartTag();
    Refusal readAttribute(std::uint32_t node, std::string_view name, std::string_view value);
    Refusal readEndTag();
    Refusal close();
    static Refusal malformed(const char* what) { return std::string("it is not well-formed XML: ") + what; }
    // What a style property that costs by its value sets, wherever it is written: the densest dashes
    // and the largest font size.
    Refusal noteProperty(std::string_view property, std::string_view value);
    // Keeps the first refusal of something not on the allowlist; reading goes on, so that a refusal
    // that says more (an embedded data: address, a reference drawn too often) is the one given.
    void unlisted(Refusal refusal) {
        if (!m_unlisted)
            m_unlisted = std::move(refusal);
    }

public:
    const Refusal& firstUnlisted() const { return m_unlisted; }

private:
    std::string_view m_text;
    std::size_t m_position{0};
    std::vector<Node> m_nodes;
    std::vector<Open> m_open;
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_ids;
    // A style sheet sets opacity or blending: any element may be a layer.
    bool m_everyElementALayer{false};
    Refusal m_unlisted;
    // The most dashes a stroke-dasharray draws along a unit of length.
    double m_densestDashes{0};
    // The SVG library's default font size until a larger one is set.
    double m_largestFontSize{16};

public:
    double largestFontSize() const { return m_largestFontSize; }
};

Refusal Reader::noteProperty(std::string_view property, std::string_view value) {
    if (property == "stroke-dasharray") {
        double period = 0;
        std::size_t entries = 0;
        if (auto refused = readDashes(value, period, entries))
            return refused;
        // At most one dash an entry in every period.
        if (period > 0)
            m_densestDashes = std::max(m_densestDashes, double(entries) / period);
    } else if (property == "font-size") {
        const auto size = plainLength(value);
        if (!size || *size < 0)
            return "its font-size \"" + std::string(trimmed(value).substr(0, 40)) +
                   "\" is not a plain length";
        m_largestFontSize = std::max(m_largestFontSize, *size);
    }
    return std::nullopt;
}

std::string_view Reader::readName() {
    const std::size_t start = m_position;
    while (m_position < m_text.size()) {
        const char c = m_text[m_position];
        if (isSpace(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'' || c == '&' ||
            c == '?' || c == '!')
            break;
        ++m_position;
    }
    return m_text.substr(start, m_position - start);
}

// The XML declaration: only encodings that read markup as ASCII does.
Refusal Reader::readDeclaration() {
    const auto end = m_text.find("?>", m_position);
    if (end == std::string_view::npos)
        return malformed("an unterminated XML declaration");
    Reader pseudo(m_text.substr(m_position + 5, end - m_position - 5));
    m_position = end + 2;
    for (;;) {
        pseudo.skipSpaces();
        if (pseudo.m_position == pseudo.m_text.size())
            return std::nullopt;
        const std::string_view name = pseudo.readName();
        pseudo.skipSpaces();
        if (name.empty() || !pseudo.startsWith("="))
            return malformed("a broken XML declaration");
        ++pseudo.m_position;
        pseudo.skipSpaces();
        if (!pseudo.startsWith("\"") && !pseudo.startsWith("'"))
            return malformed("a broken XML declaration");
        const char quote = pseudo.m_text[pseudo.m_position++];
        const auto close = pseudo.m_text.find(quote, pseudo.m_position);
        if (close == std::string_view::npos)
            return malformed("a broken XML declaration");
        const std::string value =
            loweredText(pseudo.m_text.substr(pseudo.m_position, close - pseudo.m_position));
        pseudo.m_position = close + 1;
        if (name == "encoding" && value != "utf-8" && value != "us-ascii" && value != "iso-8859-1")
            return "it declares the encoding \"" + value + "\" (only UTF-8 is read)";
    }
}

Refusal Reader::readCharacters(std::string_view raw, bool decode) {
    std::optional<std::string> decoded = decode ? xmlDecoded(raw) : std::string(raw);
    if (!decoded)
        return malformed("a broken character or entity reference");
    if (m_open.empty()) {
        if (std::any_of(decoded->begin(), decoded->end(), [](char c) { return !isSpace(c); }))
            return malformed("text outside the root element");
        return std::nullopt;
    }
    Open& open = m_open.back();
    if (open.insideText)
        m_nodes[open.node].textBytes = saturatedSum(m_nodes[open.node].textBytes, decoded->size());
    open.text += *decoded;
    return std::nullopt;
}

Refusal Reader::readStartTag() {
    ++m_position;
    const std::string_view name = readName();
    if (name.empty())
        return malformed("a tag without a name");
    if (m_open.empty() && !m_nodes.empty())
        return malformed("a second root element");
    if (m_nodes.size() >= SvgDocumentCheck::kMaxDrawnElements)
        return "it has more than " + std::to_string(SvgDocumentCheck::kMaxDrawnElements) + " elements";
    const std::string_view local = localName(name);
    unlisted(SvgAllowlist::element(local, m_nodes.empty()));
    const auto node = std::uint32_t(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes.back().layers = local == "mask" ? 2 : local == "pattern" || local == "radialGradient" ? 1 : 0;
    if (!m_open.empty())
        m_nodes[m_open.back().node].children.push_back(node);
    const bool insideText = local == "text" || (!m_open.empty() && m_open.back().insideText);
    for (;;) {
        const std::size_t before = m_position;
        skipSpaces();
        if (startsWith(">")) {
            ++m_position;
            m_open.push_back({node, name, insideText, {}});
            return std::nullopt;
        }
        if (startsWith("/>")) {
            m_position += 2;
            m_open.push_back({node, name, insideText, {}});
            return close();
        }
        const std::string_view attribute = readName();
        if (attribute.empty() || m_position == before)
            return malformed("a broken attribute");
        skipSpaces();
        if (!startsWith("="))
            return malformed("an attribute without a value");
        ++m_position;
        skipSpaces();
        if (!startsWith("\"") && !startsWith("'"))
            return malformed("an unquoted attribute value");
        const char quote = m_text[m_position++];
        const auto end = m_text.find(quote, m_position);
        if (end == std::string_view::npos)
            return malformed("an unterminated attribute value");
        const std::string_view raw = m_text.substr(m_position, end - m_position);
        m_position = end + 1;
        if (raw.find('<') != std::string_view::npos)
            return malformed("'<' in an attribute value");
        const std::optional<std::string> value = xmlDecoded(raw);
        if (!value)
            return malformed("a broken character or entity reference");
        if (auto refused = readAttribute(node, attribute, *value))
            return refused;
    }
}

Refusal Reader::readAttribute(std::uint32_t node, std::string_view name, std::string_view value) {
    if (namesDataAddress(value))
        return std::string("it refers to a data: address (nothing embedded is decoded here)");
    SvgAllowlist::Declarations style;
    unlisted(SvgAllowlist::attribute(name, value, style));
    for (const auto& [property, text] : style)
        unlisted(noteProperty(property, text));
    unlisted(noteProperty(name, value));
    Node& element = m_nodes[node];
    const std::string_view local = localName(name);
    static constexpr std::array<std::string_view, 15> kGeometry{
        "d", "points", "x", "y", "width", "height", "cx", "cy", "r", "rx", "ry", "x1", "y1", "x2", "y2"};
    // A segment is no longer than the sum of its coordinates' magnitudes, an arc or a curve a few
    // times that; the root's own size outlines nothing.
    if (node != 0 && std::find(kGeometry.begin(), kGeometry.end(), name) != kGeometry.end())
        element.outline = std::min(element.outline + 8 * magnitudeSum(value), double(kSaturated));
    if (local == "id")
        m_ids[std::string(value)].push_back(node);
    if (local == "href") {
        if (const auto hash = value.rfind('#'); hash != std::string_view::npos)
            element.references.emplace_back(value.substr(hash + 1));
    }
    if (local.starts_with("marker"))
        addUrlReferences(value, element.markers);
    else
        addUrlReferences(value, element.references);
    if (local == "style") {
        StyleAttribute style = readStyleAttribute(value);
        element.markers.insert(element.markers.end(), style.markers.begin(), style.markers.end());
        if (style.makesLayer)
            element.layers = std::max<std::uint64_t>(element.layers, 1);
    }
    if (makesLayer(local))
        element.layers = std::max<std::uint64_t>(element.layers, 1);
    if (local == "d" || local == "points")
        element.pathPoints = saturatedSum(element.pathPoints, pathPoints(value));
    return std::nullopt;
}

Refusal Reader::readEndTag() {
    m_position += 2;
    const std::string_view name = readName();
    skipSpaces();
    if (!startsWith(">"))
        return malformed("a broken end tag");
    ++m_position;
    if (m_open.empty() || m_open.back().name != name)
        return malformed("an end tag that closes nothing open");
    return close();
}

// The innermost open element ends: its joined character data is checked like an attribute.
Refusal Reader::close() {
    const Open open = std::move(m_open.back());
    m_open.pop_back();
    if (namesDataAddress(open.text))
        return std::string("it refers to a data: address (nothing embedded is decoded here)");
    if (localName(open.name) == "style") {
        if (mentionsUrlFunction(open.text))
            return std::string("its style sheet refers to other elements with url() (only attributes may)");
        m_everyElementALayer = m_everyElementALayer || setsLayerProperty(cssResolved(open.text, true));
        SvgAllowlist::Declarations style;
        unlisted(SvgAllowlist::styleSheet(open.text, style));
        for (const auto& [property, text] : style)
            unlisted(noteProperty(property, text));
    }
    return std::nullopt;
}

Refusal Reader::read() {
    if (m_text.starts_with("\xef\xbb\xbf"))
        m_position = 3;
    // Other byte-order marks, UTF-16 and UTF-32 (which hold NUL bytes), EBCDIC and compressed data are
    // read by the XML parser in ways this reader does not follow.
    if (m_text.find('\0') != std::string_view::npos || startsWith("\x4c\x6f\xa7\x94"))
        return std::string("it is not UTF-8 XML text");
    if (startsWith("<?xml") && m_position + 5 < m_text.size() &&
        (isSpace(m_text[m_position + 5]) || m_text[m_position + 5] == '?')) {
        if (auto refused = readDeclaration())
            return refused;
    }
    skipSpaces();
    if (!startsWith("<"))
        return std::string("it is not UTF-8 XML text");
    while (m_position < m_text.size()) {
        Refusal refused;
        if (m_text[m_position] != '<') {
            const auto next = std::min(m_text.find('<', m_position), m_text.size());
            refused = readCharacters(m_text.substr(m_position, next - m_position), true);
            m_position = next;
        } else if (startsWith("<!--")) {
            const auto end = m_text.find("-->", m_position + 4);
            if (end == std::string_view::npos)
                return malformed("an unterminated comment");
            m_position = end + 3;
        } else if (startsWith("<![CDATA[")) {
            const auto end = m_text.find("]]>", m_position + 9);
            if (end == std::string_view::npos || m_open.empty())
                return malformed("a stray or unterminated CDATA section");
            refused = readCharacters(m_text.substr(m_position + 9, end - m_position - 9), false);
            m_position = end + 3;
        } else if (startsWith("<!")) {
            return std::string("it has a DOCTYPE or another markup declaration (no entity is expanded here)");
        } else if (startsWith("<?")) {
            return std::string("it has a processing instruction (only the XML declaration is read)");
        } else if (startsWith("</")) {
            refused = readEndTag();
        } else {
            refused = readStartTag();
        }
        if (refused)
            return refused;
    }
    if (m_nodes.empty())
        return malformed("no root element");
    if (!m_open.empty())
        return malformed("an element that is never closed");
    return std::nullopt;
}

// A reference that leads back to an element being drawn is refused.
Refusal Reader::measure(Drawn& root) const {
    auto targets = [&](const std::vector<std::string>& ids, std::uint64_t weight,
                       std::vector<std::pair<std::uint32_t, std::uint64_t>>& out) {
        for (const std::string& id : ids) {
            const auto found = m_ids.find(id);
            if (found == m_ids.end())
                continue;
            // Of several elements with one id, the SVG library takes the first or the last.
            out.emplace_back(found->second.front(), weight);
            if (found->second.size() > 1)
                out.emplace_back(found->second.back(), weight);
        }
    };
    std::vector<std::vector<std::pair<std::uint32_t, std::uint64_t>>> edges(m_nodes.size());
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        for (const std::uint32_t child : node.children)
            edges[i].emplace_back(child, 1);
        std::vector<std::string> references = node.references;
        std::vector<std::string> markers = node.markers;
        for (auto* ids : {&references, &markers}) {
            std::sort(ids->begin(), ids->end());
            ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
        }
        targets(references, 1, edges[i]);
        targets(markers, saturatedSum(node.pathPoints, 1), edges[i]);
    }

    enum class State : std::uint8_t { Unseen, Drawing, Done };
    std::vector<State> states(m_nodes.size(), State::Unseen);
    std::vector<Drawn> drawn(m_nodes.size());
    // Each entry: an element and the next of its edges to follow.
    std::vector<std::pair<std::uint32_t, std::size_t>> stack{{0, 0}};
    states[0] = State::Drawing;
    while (!stack.empty()) {
        const std::uint32_t node = stack.back().first;
        const std::size_t next = stack.back().second;
        if (next < edges[node].size()) {
            ++stack.back().second;
            const std::uint32_t target = edges[node][next].first;
            if (states[target] == State::Drawing)
                return std::string("a reference leads back to an element that draws it");
            if (states[target] == State::Unseen) {
                states[target] = State::Drawing;
                stack.emplace_back(target, 0);
            }
            continue;
        }
        const Node& own = m_nodes[node];
        const std::uint64_t layers =
            m_everyElementALayer ? std::max<std::uint64_t>(own.layers, 1) : own.layers;
        // A glyph's outline is no longer than ten times the font size.
        const double outline = own.outline + double(own.textBytes) * 10 * m_largestFontSize;
        Drawn total{1, own.pathPoints, own.textBytes, layers, std::min(outline, double(kSaturated))};
        for (const auto& [target, weight] : edges[node])
            total.add(drawn[target], weight);
        drawn[node] = total;
        states[node] = State::Done;
        stack.pop_back();
    }
    root = drawn[0];
    if (root.elements > SvgDocumentCheck::kMaxDrawnElements)
        return "it draws more than " + std::to_string(SvgDocumentCheck::kMaxDrawnElements) +
               " elements once every <use> and other reference is followed";
    if (root.pathPoints > SvgDocumentCheck::kMaxDrawnPathPoints)
        return "its paths hold more than " + std::to_string(SvgDocumentCheck::kMaxDrawnPathPoints) +
               " coordinates and commands once every reference is followed";
    if (root.layers > SvgDocumentCheck::kMaxDrawnLayers)
        return "it draws more than " + std::to_string(SvgDocumentCheck::kMaxDrawnLayers) +
               " layers (masks, patterns, radial gradients, group opacity or blending) once every reference "
               "is "
               "followed";
    // A letter costs by its size, the layout and outline of a large one more than a pixel fill shows.
    const double letterWeight = std::max(1.0, m_largestFontSize / 16);
    if (double(root.textBytes) * letterWeight > double(SvgDocumentCheck::kMaxDrawnTextBytes))
        return "its text is longer than " + std::to_string(SvgDocumentCheck::kMaxDrawnTextBytes) +
               " bytes once every reference is followed (at 16 pixels a letter; larger letters count more)";
    if (dashes(root) > double(SvgDocumentCheck::kMaxDrawnDashes))
        return "its dashed strokes may draw more than " + std::to_string(SvgDocumentCheck::kMaxDrawnDashes) +
               " dashes";
    return std::nullopt;
}

double Reader::dashes(const Drawn& root) const {
    return std::min(root.outline * m_densestDashes, double(kSaturated));
}

} // namespace

SvgDocumentCheck::SvgDocumentCheck(std::span<const std::uint8_t> data) {
    if (data.size() > kMaxBytes) {
        m_refusal = "it is larger than " + std::to_string(kMaxBytes) + " bytes";
        return;
    }
    Reader reader(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    m_refusal = reader.read();
    if (m_refusal)
        return;
    Drawn root;
    m_refusal = reader.measure(root);
    if (!m_refusal)
        m_refusal = reader.firstUnlisted();
    if (m_refusal)
        return;
    // A letter or a dash may cover the picture as an element may; path points cost by the rows they cross.
    m_elementFills = root.elements;
    m_fills = saturatedSum(saturatedSum(root.elements, saturatedProduct(root.layers, kLayerFills)),
                           saturatedSum(saturatedSum(root.textBytes, std::uint64_t(reader.dashes(root))),
                                        root.pathPoints / kPathPointsPerFill));
}

std::optional<std::string> SvgDocumentCheck::refusalAt(std::uint64_t width, std::uint64_t height) const {
    const std::uint64_t rows = saturatedProduct(height, m_elementFills);
    if (saturatedSum(saturatedProduct(saturatedProduct(width, height), m_fills),
                     saturatedProduct(rows, kElementRowPixels)) <= kMaxPixelFills)
        return std::nullopt;
    return "drawn at " + std::to_string(width) + " × " + std::to_string(height) +
           " pixels it would fill that area " + std::to_string(m_fills) + " times, beyond the budget of " +
           std::to_string(kMaxPixelFills) + " pixels";
}

} // namespace gfx::codec
