/*
 * Checks the raw text of a document and sorts its element and attribute names into those the
 * reader knows. checkText throws its refusals through refuse, while the name functions merely
 * answer and leave refusing to their callers. elementOf strips an svg: prefix through localName
 * before its lookup, and isKnownAttribute also accepts the names in properties, the table that
 * style attributes are checked against. The tables are built at first use and read unchanged from
 * then on.
 */
#include "SvgModelReaderParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

// SvgModelReader: the text and its markup, element and attribute names.
namespace gfx::codec::modelreading {

// Decodes each sequence rather than just matching bit patterns, because overlong forms and
// surrogates have well-formed bytes. A zero byte is refused too, although UTF-8 itself allows it.
// Empty text passes.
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
            // A continuation byte where a lead byte is due (0x80 to 0xbf), or a lead of 0xf8 and
            // above.
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            // A sequence cut off by the end of the text is refused before its missing byte would
            // be read.
            if (i + k >= text.size())
                return false;
            const auto next = std::uint8_t(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        // The smallest code that needs 1, 2 or 3 extra bytes; anything lower is an overlong form.
        // The bytes e2 82 ac give 0x20ac, above 0x800, and pass; c0 80 gives 0, below 0x80, and is
        // refused.
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

void checkText(std::string_view text) {
    if (text.size() > SvgModelReader::kMaxBytes)
        refuse("the document is larger than " + std::to_string(SvgModelReader::kMaxBytes) + " bytes");
    // The mark goes first so that an XML declaration behind it still starts at 0, as tested below.
    // The view is a copy, so the caller's text keeps its mark.
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    if (!isUtf8(text))
        refuse("the document is not UTF-8 XML text");
    // Visits each '<' outside comments and CDATA sections, whose content may hold any markup as
    // plain text. Both begin with "<!", so they must be tested before the general "<!" case. An
    // unclosed one ends the scan without a refusal.
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            // The search starts behind the opening "<!--", so its own dashes cannot serve as the
            // closing ones.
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
            // The space after "<?xml" tells the declaration from names that merely begin so, such
            // as "<?xml-stylesheet". The size test comes first because it guards instruction[5];
            // an unclosed instruction is an empty view here and is refused.
            const bool declaration = at == 0 && instruction.size() > 5 && instruction.starts_with("<?xml") &&
                                     isSpace(instruction[5]);
            if (!declaration)
                refuse("the document holds a processing instruction");
            // A declaration that names no encoding passes, since UTF-8 is then XML's default.
            const auto encoding = instruction.find("encoding");
            if (encoding != std::string_view::npos) {
                std::string_view value = instruction.substr(encoding + 8);
                const auto open = value.find_first_of("\"'");
                // Looks for the same kind of quote that opened the value. A missing opening quote
                // is carried into close, so one test covers both.
                const auto close = open == std::string_view::npos ? open : value.find(value[open], open + 1);
                if (close == std::string_view::npos)
                    refuse("the XML declaration's encoding is not read");
                value = value.substr(open + 1, close - open - 1);
                // ASCII is a subset of UTF-8, so its bytes need no conversion.
                if (!equalsLowered(value, "utf-8") && !equalsLowered(value, "us-ascii"))
                    refuse("the document's encoding " + quoted(value) + " is not UTF-8");
            }
            if (end == std::string_view::npos)
                break;
            at = end;
        }
    }
}

// Goes by the literal prefix, not by the namespace bound to it: "svg:rect" becomes "rect", while
// another prefix stays and so fails the lookup in elementOf.
std::string_view localName(std::string_view name) {
    if (name.starts_with("svg:"))
        name.remove_prefix(4);
    return name;
}

// The match is case-sensitive, as XML names are: "lineargradient" finds nothing. Code that
// dereferences the result unchecked relies on the element names having been checked beforehand.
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

// A new Element counts as no shape until it is listed here, since the default case takes it in
// silently.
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

// A name listed here is accepted both as an attribute and in a style attribute. It must therefore
// also be read by Reader::declare or Reader::stop, or it would be accepted and then dropped
// without a word.
const std::set<std::string_view>& properties() {
    static const auto& kProperties = *new const std::set<std::string_view>{
        "fill",           "fill-opacity",    "fill-rule",         "stroke",  "stroke-opacity", "stroke-width",
        "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "opacity", "clip-path",      "clip-rule",
        "color",          "stop-color",      "stop-opacity",
    };
    return kProperties;
}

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
    // Names with these prefixes pass whatever follows the colon or dash. A name that fails here,
    // such as "filter", is kept by ElementAttributes as unknown and refused once Properties is
    // built from it.
    return kAttributes.contains(name) || properties().contains(name) || name.starts_with("xmlns:") ||
           name.starts_with("data-") || name.starts_with("sodipodi:") || name.starts_with("inkscape:");
}

} // namespace gfx::codec::modelreading
