/*
 * Checks the names and values of an SVG document against fixed word lists, answering with the
 * reason for a refusal or with nothing when the item may pass. Style attributes and style sheets
 * both end in the same declaration parser, which checks the property name, hands the value to the
 * function check and then appends the pair to the caller's list. Escapes are refused and comments
 * removed before CSS names are compared, because either could hide a name. No state is kept
 * between calls, and after a refusal the caller's list may already hold the declarations that came
 * before it.
 */
#include "SvgAllowlist.h"

#include <algorithm>

namespace gfx::codec {

namespace {

using Refusal = SvgAllowlist::Refusal;

// Each list needs a space at both ends and at every join between literals: without the one after
// "text", the joined word would be "textpattern" and neither element would be found.
constexpr std::string_view kElements =
    " svg g defs title desc style path rect circle ellipse line polyline polygon use text "
    "pattern clipPath linearGradient radialGradient stop ";

// Presentation attributes, which are style properties too.
constexpr std::string_view kProperties =
    " fill fill-opacity fill-rule stroke stroke-width stroke-opacity stroke-linecap "
    "stroke-linejoin stroke-miterlimit stroke-dasharray stroke-dashoffset opacity stop-color "
    "stop-opacity clip-path clip-rule color display visibility font-family font-size "
    "font-weight font-style text-anchor ";

// Attributes that are not style properties: identity, geometry, references and their units.
constexpr std::string_view kAttributes =
    " id class style type version xmlns xml:space width height x y viewBox preserveAspectRatio "
    "d points cx cy r rx ry x1 y1 x2 y2 fx fy offset href xlink:href transform "
    "gradientTransform gradientUnits spreadMethod patternUnits patternContentUnits "
    "patternTransform clipPathUnits ";

// Colour and transform functions; url() is allowed where references are.
constexpr std::string_view kFunctions = " url rgb rgba hsl hsla matrix translate scale rotate skewx skewy ";

// Whether `name` is one of the words of `list`, which starts and ends with a space.
bool isListed(std::string_view list, std::string_view name) {
    // A name with a space in it, such as "rect circle", would match across two words. An empty one
    // would match at index 0, and the check below would read before the list.
    if (name.empty() || name.find_first_of(" \t\n\r\f") != std::string_view::npos)
        return false;
    // Tries further hits until one is a whole word: "x" first hits the start of "xmlns", then
    // "xml:space", and only then the word "x". The spaces at the ends of the list keep both
    // neighbour reads in bounds.
    for (auto at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1))
        if (list[at - 1] == ' ' && list[at + name.size()] == ' ')
            return true;
    return false;
}

bool isCssSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ASCII only and independent of the locale, so the bytes of UTF-8 text pass through unchanged.
char cssLowered(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Bytes from 0x80 up count as part of a name, so "éurl(" is read as one unlisted name and not as
// "url". The cast is needed where char is signed.
bool isCssNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The result is a view into `text` and lives no longer than it does.
std::string_view cssTrimmed(std::string_view text) {
    while (!text.empty() && isCssSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isCssSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string cssLoweredText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), cssLowered);
    return out;
}

// A value as CSS reads it (comments gone): no escapes, and no function but the isListed ones.
Refusal cssValue(std::string_view text, bool urlAllowed) {
    // An escape can spell a listed or unlisted name in disguise: CSS reads "u\72l(" as "url(". Any
    // backslash is refused, even one inside a string or a comment.
    if (text.find('\\') != std::string_view::npos)
        return std::string("a value holds a CSS escape");
    const auto plain = SvgAllowlist::withoutComments(text);
    if (!plain)
        return std::string("a value holds an unclosed CSS comment");
    const std::string lower = cssLoweredText(*plain);
    // Looks at every opening parenthesis, nested ones and those in strings included, and walks
    // back over the name before it. In "rotate(45) foo(1)" the first call passes and "foo" is
    // refused.
    for (auto open = lower.find('('); open != std::string::npos; open = lower.find('(', open + 1)) {
        std::size_t start = open;
        while (start > 0 && isCssNameCharacter(lower[start - 1]))
            --start;
        const std::string_view name = std::string_view(lower).substr(start, open - start);
        // A parenthesis with no name directly before it, as in "translate (4)", is not a CSS
        // function call.
        if (name.empty())
            continue;
        if (!isListed(kFunctions, name) || (name == "url" && !urlAllowed))
            return "it calls the function " + std::string(name) + "() (not on the list of what is drawn)";
    }
    return std::nullopt;
}

Refusal cssDeclarations(std::string_view text, bool urlAllowed, SvgAllowlist::Declarations& seen) {
    if (text.find('\\') != std::string_view::npos)
        return std::string("its style holds a CSS escape");
    const auto plain = SvgAllowlist::withoutComments(text);
    if (!plain)
        return std::string("its style holds an unclosed CSS comment");
    std::string_view rest = *plain;
    while (!rest.empty()) {
        // Without a further semicolon, `end` is npos: the declaration takes all that is left, and
        // emptying `rest` ends the loop.
        const auto end = rest.find(';');
        const std::string_view declaration = cssTrimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Doubled and trailing semicolons are harmless.
        if (declaration.empty())
            continue;
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos)
            return std::string("its style holds a declaration without a property");
        // Split at the first colon, so a value may hold colons of its own. "Fill : RED" gives the
        // property "fill" and the value "RED", whose case is kept.
        const std::string property = cssLoweredText(cssTrimmed(declaration.substr(0, colon)));
        if (!isListed(kProperties, property))
            return "its style sets the property \"" + property + "\" (not on the list of what is drawn)";
        const std::string_view text = cssTrimmed(declaration.substr(colon + 1));
        if (auto refused = cssValue(text, urlAllowed))
            return refused;
        // Added only after both the property and its value have passed.
        seen.emplace_back(property, text);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> SvgAllowlist::withoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A string, which ends at its quote or a line break, holds no comment.
        if (text[i] == '"' || text[i] == '\'') {
            const auto end = text.find_first_of(std::string{text[i], '\n', '\r', '\f'}, i + 1);
            // An unclosed string runs to the end of the text. Otherwise the quote or line break
            // that ends it is copied too, and the loop's own increment then steps past it.
            const std::size_t last = end == std::string_view::npos ? text.size() - 1 : end;
            out += text.substr(i, last - i + 1);
            i = last;
            continue;
        }
        if (text.substr(i, 2) != "/*") {
            out += text[i];
            continue;
        }
        const auto close = text.find("*/", i + 2);
        if (close == std::string_view::npos)
            return std::nullopt;
        // A comment separates what is on either side of it.
        out += ' ';
        i = close + 1;
    }
    return out;
}

Refusal SvgAllowlist::element(std::string_view localName, bool root) {
    if (!isListed(kElements, localName))
        return "it has a <" + std::string(localName) + "> element (not on the list of what is drawn)";
    // True in two cases: a root that is not svg, and an svg that is not the root.
    if ((localName == "svg") != root)
        return std::string(root ? "its root element is not <svg>" : "it nests an <svg> element");
    return std::nullopt;
}

Refusal SvgAllowlist::attribute(std::string_view name, std::string_view text, Declarations& style) {
    // Names are matched with their case, so "Fill" is refused here although a style declaration
    // may write it that way. Namespace declarations pass with any prefix.
    const bool property = isListed(kProperties, name);
    if (!property && !isListed(kAttributes, name) && !name.starts_with("xmlns:"))
        return "it has the attribute " + std::string(name) + " (not on the list of what is drawn)";
    if (name == "style")
        return cssDeclarations(text, true, style);
    // Identity, namespaces and path data are not read as CSS.
    if (name == "id" || name == "class" || name == "d" || name == "points" || name.starts_with("xmlns"))
        return std::nullopt;
    // Everything else, href included, goes through the function check, so a reference such as
    // "#a(b)" is refused for calling "a".
    return cssValue(text, true);
}

Refusal SvgAllowlist::styleSheet(std::string_view text, Declarations& style) {
    if (text.find('\\') != std::string_view::npos)
        return std::string("its style sheet holds a CSS escape");
    const auto plain = withoutComments(text);
    if (!plain)
        return std::string("its style sheet holds an unclosed CSS comment");
    // Rules of selectors and declarations only: no at-rules, strings or markup that the CSS parser might
    // read otherwise than this.
    if (plain->find_first_of("@\"'<") != std::string::npos)
        return std::string("its style sheet holds an at-rule, a string or markup");
    std::string_view rest = *plain;
    // Each pass consumes one rule through its closing brace, so the loop ends either with a
    // refusal or when only white space is left.
    for (;;) {
        rest = cssTrimmed(rest);
        if (rest.empty())
            return std::nullopt;
        const auto open = rest.find('{');
        const auto close = rest.find('}');
        // The first "{" must come before the first "}", with no second "{" between them, which
        // refuses nested blocks such as "a{b{c}}". A missing second brace gives npos, which is not
        // below `close`.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
            rest.find('{', open + 1) < close || rest.substr(0, open).find(';') != std::string_view::npos)
            return std::string("its style sheet is not a list of plain rules");
        // In "rect{fill:red}" the braces are at 4 and 13, so the 8 characters from 5 on are
        // parsed. References are off here: "fill:url(#g)" passes in a style attribute but not in a
        // sheet.
        if (auto refused = cssDeclarations(rest.substr(open + 1, close - open - 1), false, style))
            return refused;
        rest = rest.substr(close + 1);
    }
}

} // namespace gfx::codec
