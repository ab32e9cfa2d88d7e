#pragma once

// SVG documents that cost much where the SVG library reads what the network sends, built in memory: each
// holds what the library would act on beside a shape icon (style sheets, text, fonts, wide strokes,
// large transforms, deep nesting). Shared by the hostile SVG tests and the budget's benchmark.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace costlysvg {

// `body` in a 100 × 100 icon.
inline std::string icon(std::string_view body) {
    return R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)~" +
           std::string(body) + "</svg>";
}

inline std::string repeated(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// A path of `segments` lines between pseudo-random points of a `span` × `span` square.
inline std::string zigzag(int segments, int span) {
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return std::to_string((state >> 8) % std::uint32_t(span));
    };
    std::string path = "M0 0";
    for (int i = 0; i < segments; ++i)
        path += " L" + next() + " " + next();
    return path;
}

// `levels` groups, each inside the last, around `inner`.
inline std::string nestedGroups(int levels, std::string_view inner) {
    return repeated("<g>", levels) + std::string(inner) + repeated("</g>", levels);
}

// A selector of 2,500 nested :not( in a style sheet: 15 KB.
inline std::string nestedNotSelector() {
    return icon("<style>" + repeated(":not(", 2500) + "a" + repeated(")", 2500) +
                "{fill:red}</style><rect width=\"100\" height=\"100\"/>");
}

// A sheet of nearly 1 MB of descendant rules over 250 nested groups.
inline std::string styleSheetOverNestedGroups() {
    const std::string groups = nestedGroups(250, R"~(<rect width="100" height="100"/>)~");
    std::string sheet;
    for (int i = 0; sheet.size() + groups.size() < 1'000'000; ++i)
        sheet += "x g{fill:#" + std::to_string(100000 + i % 800000) + "}";
    return icon("<style>" + sheet + "</style>" + groups);
}

// A plain sheet of nearly 1 MB over a few shapes, each rule matching every one of them.
inline std::string plainStyleSheet() {
    std::string sheet;
    for (int i = 0; sheet.size() < 1'000'000; ++i)
        sheet += "rect{fill:#" + std::to_string(100000 + i % 800000) +
                 ";stroke-width:" + std::to_string(i % 9) + "}";
    return icon("<style>" + sheet + "</style>" + repeated(R"~(<rect width="100" height="100"/>)~", 20));
}

// One letter in a font-family list of `bytes` bytes.
inline std::string longFontList(std::size_t bytes) {
    std::string families;
    for (int i = 0; families.size() < bytes; ++i)
        families += "f" + std::to_string(i) + ",";
    return icon(R"~(<text y="50" font-family=")~" + families + R"~(serif">x</text>)~");
}

// A zigzag of `segments` lines stroked `width` wide with round joins.
inline std::string wideStroke(int segments, std::string_view width) {
    return icon("<path d=\"" + zigzag(segments, 100) + R"~(" fill="none" stroke="black" stroke-width=")~" +
                std::string(width) + R"~(" stroke-linejoin="round" stroke-linecap="round"/>)~");
}

// A zigzag under a transform that scales it by `factor`.
inline std::string scaledZigzag(std::string_view factor) {
    return icon("<g transform=\"scale(" + std::string(factor) + ")\"><path d=\"" + zigzag(100, 100) +
                R"~(" fill="none" stroke="black"/></g>)~");
}

// Text under a transform that enlarges it 50 times: 703 bytes.
inline std::string enlargedText() {
    return icon(R"~(<g transform="scale(50)"><text y="16" font-size="16">)~" + repeated("W", 500) +
                "</text></g>");
}

// A pattern, a radial gradient and a word.
inline std::string patternGradientWord() {
    return icon(
        R"~(<defs><pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse">)~"
        R"~(<rect width="5" height="5"/></pattern>)~"
        R"~(<radialGradient id="r"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
        R"~(</radialGradient></defs>)~"
        R"~(<rect width="100" height="50" fill="url(#p)"/><circle cx="50" cy="75" r="25" fill="url(#r)"/>)~"
        R"~(<text y="90">Hi</text>)~");
}

// What a shape holds at most of what costs per pixel: a radial and a linear gradient, and a group with
// opacity.
inline std::string gradientsAndOpacity() {
    return icon(
        R"~(<defs><radialGradient id="r"><stop offset="0" stop-color="red"/>)~"
        R"~(<stop offset="1" stop-color="blue"/></radialGradient>)~"
        R"~(<linearGradient id="l" x2="100%"><stop offset="0" stop-color="#fff"/>)~"
        R"~(<stop offset="1" stop-color="#000" stop-opacity="0.5"/></linearGradient></defs>)~"
        R"~(<g opacity="0.8"><circle cx="50" cy="50" r="48" fill="url(#r)"/></g>)~"
        R"~(<rect x="10" y="40" width="80" height="20" fill="url(#l)" stroke="black" stroke-width="2"/>)~");
}

// `levels` nested groups around one square.
inline std::string deepGroups(int levels) {
    return icon(nestedGroups(levels, R"~(<rect width="100" height="100"/>)~"));
}

// `squares` tiny squares, each filled with a gradient of its own that takes all it has by href from one whose
// gradientTransform is `steps` steps long (and which has no stops, so that the squares stay within the
// model's stops).
inline std::string gradientsTakingALongTransform(int squares, int steps) {
    std::string body =
        R"~(<linearGradient id="t" gradientTransform=")~" + repeated("scale(1)", steps) + "\"/>";
    for (int i = 0; i < squares; ++i) {
        const std::string id = "g" + std::to_string(i);
        body += "<linearGradient id=\"" + id + R"~(" href="#t"/><rect x=")~" + std::to_string(i % 99) +
                "\" y=\"" + std::to_string(i / 99) + R"~(" width="1" height="1" fill="url(#)~" + id + ")\"/>";
    }
    return icon(body);
}

// `squares` squares covering the picture, filled with a linear gradient of `stops` stops that repeats (or
// reflects) every `period` pixels at `scale` pixels to a unit, slanting so that each pixel falls at
// another place of the period than the one before.
inline std::string squaresUnderFineLinearGradient(int squares, int stops, double period, double scale,
                                                  std::string_view spread = "repeat") {
    const double length = period / scale;
    auto written = [](double value) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    std::string gradient = R"~(<linearGradient id="g" gradientUnits="userSpaceOnUse" x2=")~" +
                           written(length * 0.8) + "\" y2=\"" + written(length * 0.6) + "\" spreadMethod=\"" +
                           std::string(spread) + "\">";
    for (int i = 0; i < stops; ++i)
        gradient += R"~(<stop offset=")~" + std::to_string(double(i) / (stops - 1)) + R"~(" stop-color="#)~" +
                    (i % 2 ? "ff0000" : "0000ff") + "\"/>";
    gradient += "</linearGradient>";
    return icon(gradient + repeated(R"~(<rect width="100" height="100" fill="url(#g)"/>)~", squares));
}

} // namespace costlysvg
