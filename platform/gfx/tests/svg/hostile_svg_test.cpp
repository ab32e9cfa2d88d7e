// Hostile SVG documents from outside the app (a shape icon, an image-loader reply), made here in memory,
// through every entry point that draws SVG. Our own parser reads each into the shape model and the
// model's budget prices it at the size asked: each is refused with its reason, or drawn, within 1 s of CPU
// time (plain build) and 256 MB of resident growth (a drawing at 4000 × 3000, against filling its
// picture), measured in a child process under a 1 GiB address-space limit so that a huge request that
// fails does not pass for cheap. Where no SVG is expected, SVG text never reaches the SVG library at all.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include "support/CostlySvgs.h"
#include "support/SvgRowCost.h"
#include "support/TextChunkPng.h"

#include <zlib.h>

#include <testkit/CallCost.h>
#include <testkit/MemoryBound.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;

constexpr double kMaxCpuSeconds = 1.0;
constexpr std::uint64_t kMaxResidentGrowth = 256ull << 20;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string base64(const Bytes& data) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t group = std::uint32_t(data[i]) << 16 |
                                    (i + 1 < data.size() ? std::uint32_t(data[i + 1]) << 8 : 0) |
                                    (i + 2 < data.size() ? std::uint32_t(data[i + 2]) : 0);
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        out += i + 1 < data.size() ? kDigits[group >> 6 & 63] : '=';
        out += i + 2 < data.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// `body` in a `side` × `side` picture whose content spans 64 × 64, after `prolog`.
std::string svgDocument(std::string_view body, std::string_view prolog = {}, int side = 64) {
    return std::string(prolog) +
           R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width=")" +
           std::to_string(side) + "\" height=\"" + std::to_string(side) + "\"" +
           (side != 64 ? " viewBox=\"0 0 64 64\">" : ">") + std::string(body) + "</svg>";
}

// One internal entity of `entityBytes` characters, referred to `uses` times in a text element. The
// leading comment names the root element early, where a quick look for SVG would see it.
Bytes entityExpansion(std::size_t entityBytes, std::size_t uses) {
    std::string references;
    for (std::size_t i = 0; i < uses; ++i)
        references += "&e;";
    return bytesOf(
        svgDocument("<text y=\"20\">" + references + "</text>",
                    "<!-- <svg> --><!DOCTYPE svg [<!ENTITY e \"" + std::string(entityBytes, 'x') + "\">]>"));
}

// A PNG declaring `width` × `height` pixels of `depth`-bit `colourType`, with `idat` as its only data;
// `note`, when given, in a text chunk (so that otherwise equal files differ).
Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
          const Bytes& idat, const std::string& note = {}) {
    Bytes header;
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(std::uint8_t(side >> shift));
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto append = [&](const Bytes& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); };
    append(pngfixtures::pngChunk("IHDR", header));
    if (!note.empty())
        append(pngfixtures::pngChunk("tEXt", bytesOf(std::string("n\0", 2) + note)));
    append(pngfixtures::pngChunk("IDAT", idat));
    append(pngfixtures::pngChunk("IEND", {}));
    return out;
}

std::string imageElement(const Bytes& file, int x = 0, int y = 0, int side = 64) {
    return "<image x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(side) + "\" height=\"" + std::to_string(side) +
           "\" xlink:href=\"data:image/png;base64," + base64(file) + "\"/>";
}

// A few bytes of PNG declaring 30000 × 30000 RGBA pixels (3.6 GB decoded).
Bytes hugeDataPng() {
    return bytesOf(svgDocument(imageElement(png(30000, 30000, 8, 6, pngfixtures::deflated({})))));
}

// Forty different 7999 × 7999 one-bit PNGs, whole and valid, each about 8 KB.
Bytes fortyLargeDataPngs() {
    const std::string rows = [] {
        std::string raw;
        const std::string row(1 + 1000, '\0');
        for (int y = 0; y < 7999; ++y)
            raw += row;
        return raw;
    }();
    const Bytes idat = pngfixtures::deflated(rows);
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += imageElement(png(7999, 7999, 1, 0, idat, std::to_string(i)), i % 8 * 8, i / 8 * 8, 8);
    return bytesOf(svgDocument(body));
}

// Each group holds two <use> of the one below: `levels` levels draw 2^levels rectangles.
Bytes useFanOut(int levels) {
    std::string defs = R"(<rect id="u0" width="1" height="1"/>)";
    for (int i = 1; i <= levels; ++i) {
        const std::string below = "#u" + std::to_string(i - 1);
        defs += "<g id=\"u" + std::to_string(i) + "\"><use xlink:href=\"" + below + "\"/><use xlink:href=\"" +
                below + "\"/></g>";
    }
    return bytesOf(
        svgDocument("<defs>" + defs + "</defs><use xlink:href=\"#u" + std::to_string(levels) + "\"/>"));
}

// Each level holds `copies` elements that draw the level below through `reference` (an attribute
// naming "#l<n>"), inside `open`…`close` with the id "l<n>": `levels` levels draw copies^levels.
Bytes fanOut(int levels, int copies, const std::string& first, const std::string& open,
             const std::string& element, const std::string& close) {
    std::string defs = first;
    for (int i = 1; i <= levels; ++i) {
        std::string level = open;
        level.insert(level.find('>'), " id=\"l" + std::to_string(i) + "\"");
        std::string below = element;
        below.replace(below.find("#l"), 2, "#l" + std::to_string(i - 1));
        for (int copy = 0; copy < copies; ++copy)
            level += below;
        defs += level + close;
    }
    std::string top = element;
    top.replace(top.find("#l"), 2, "#l" + std::to_string(levels));
    return bytesOf(svgDocument("<defs>" + defs + "</defs>" + top));
}

Bytes nestedMasks(int levels) {
    return fanOut(levels, 2, R"(<mask id="l0"><rect width="64" height="64" fill="white"/></mask>)", "<mask>",
                  R"~(<rect width="64" height="64" fill="white" mask="url(#l)"/>)~", "</mask>");
}

Bytes nestedPatterns(int levels) {
    return fanOut(levels, 2,
                  R"(<pattern id="l0" width="1" height="1" patternUnits="userSpaceOnUse">)"
                  R"(<rect width="1" height="1"/></pattern>)",
                  R"(<pattern width="64" height="64" patternUnits="userSpaceOnUse">)",
                  R"~(<rect width="64" height="64" fill="url(#l)"/>)~", "</pattern>");
}

// One text element of `bytes` characters, words of one letter.
Bytes longText(std::size_t bytes) {
    std::string words;
    while (words.size() < bytes)
        words += words.size() % 2 ? ' ' : 'x';
    return bytesOf(svgDocument("<text y=\"20\">" + words + "</text>"));
}

// One path of `segments` straight lines, or wide arcs, between pseudo-random points, crossing each other
// everywhere.
Bytes crossingPath(int segments, bool arcs = false) {
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return std::to_string(state >> 16 & 63);
    };
    std::string path = "M0 0";
    for (int i = 0; i < segments; ++i)
        path += (arcs ? " A30 30 0 1 1 " : " L") + next() + " " + next();
    return bytesOf(svgDocument("<path d=\"" + path + "\"/>"));
}

// A marker of `circles` circles on every vertex of a path of `vertices` vertices.
Bytes markerOnEveryVertex(int vertices, int circles) {
    std::string marker = R"(<marker id="m" markerWidth="64" markerHeight="64">)";
    for (int i = 0; i < circles; ++i)
        marker += R"(<circle cx="3" cy="3" r="3"/>)";
    std::string path = "M0 0";
    for (int i = 0; i < vertices; ++i)
        path += " L1 1";
    return bytesOf(svgDocument("<defs>" + marker + "</marker></defs><path d=\"" + path +
                               R"~(" marker-mid="url(#m)" stroke="black"/>)~"));
}

Bytes blurredRectangles(int count) {
    std::string body = R"(<filter id="f" x="-10" y="-10" width="20" height="20">)"
                       R"(<feGaussianBlur stdDeviation="50"/></filter>)";
    for (int i = 0; i < count; ++i)
        body += R"~(<rect width="64" height="64" filter="url(#f)"/>)~";
    return bytesOf(svgDocument(body));
}

// `count` copies of `element`, after `before`, in a `side` × `side` picture.
Bytes repeated(const std::string& element, int count, const std::string& before = {}, int side = 64) {
    std::string body = before;
    for (int i = 0; i < count; ++i)
        body += element;
    return bytesOf(svgDocument(body, {}, side));
}

using svgrowcost::answerOf;

ImageDecoder::Options svgAllowed() {
    ImageDecoder::Options options;
    options.allowSvg = true;
    return options;
}

struct Entry {
    const char* name;
    std::function<ImageDecoder::Result(const Bytes&)> call;
    // What every document gives here: "image" when drawn, else the failure's code (nullptr: see the row).
    const char* answer;
    // Drawn at the size the document declares.
    bool declaredSize{false};
};

const Entry kEntries[] = {
    {"decode", [](const Bytes& data) { return ImageDecoder::decode(data, svgAllowed()); }, nullptr, true},
    {"thumbnail",
     [](const Bytes& data) {
         auto options = svgAllowed();
         options.targetPixelSize = Size{512, 512};
         return ImageDecoder::decode(data, options);
     },
     nullptr},
    {"renderSvg",
     [](const Bytes& data) {
         return ImageDecoder::renderSvg(data, {256, 256}, {});
     },
     nullptr},
    // A photo, a download or a template picture: no SVG is expected, whatever the bytes look like.
    {"decode, SVG not expected", [](const Bytes& data) { return ImageDecoder::decode(data); },
     "unknown-format"},
    {"thumbnail, SVG not expected",
     [](const Bytes& data) {
         ImageDecoder::Options options;
         options.targetPixelSize = Size{512, 512};
         return ImageDecoder::decode(data, options);
     },
     "unknown-format"},
};

struct Row {
    const char* name;
    std::function<Bytes()> make;
    // "image" when the document is drawn, else the failure's code, whose message names `reason`.
    const char* answer;
    const char* reason;
    // The same at the size the document declares, when that differs.
    const char* declaredSizeAnswer{nullptr};
    const char* declaredSizeReason{nullptr};
};

TEST(HostileSvg, EveryEntryPointAnswersCheaply) {
    const Row rows[] = {
        {"80 KB: a 20 KB entity used 20,000 times", [] { return entityExpansion(20'000, 20'000); },
         "undecodable", "DOCTYPE"},
        {"40 KB: a 10 KB entity used 10,000 times", [] { return entityExpansion(10'000, 10'000); },
         "undecodable", "DOCTYPE"},
        {"a data: PNG declaring 30000 x 30000", hugeDataPng, "undecodable", "<image>"},
        {"forty data: PNGs of 7999 x 7999", fortyLargeDataPngs, "undecodable", "<image>"},
        {"<use> fan-out of 2^29", [] { return useFanOut(29); }, "undecodable", "<use>"},
        // The same amplifiers in other forms.
        {"masks nested 12 deep, two a level", [] { return nestedMasks(12); }, "undecodable", "<mask>"},
        {"masks nested 6 deep, two a level", [] { return nestedMasks(6); }, "undecodable", "<mask>"},
        {"patterns nested 16 deep, two a level", [] { return nestedPatterns(16); }, "undecodable",
         "<pattern>"},
        {"a marker of 100 circles on 2,000 vertices", [] { return markerOnEveryVertex(2000, 100); },
         "undecodable", "<marker>"},
        {"a text of 16,000 characters", [] { return longText(16'000); }, "undecodable", "<text>"},
        {"a path of 8,000 crossing lines", [] { return crossingPath(8000); }, "undecodable", "paths"},
        {"100 blurred rectangles", [] { return blurredRectangles(100); }, "undecodable", "filter"},
        // What the checks let through still draws, cheaply: each limit nearly reached.
        {"<use> fan-out of 2^5", [] { return useFanOut(5); }, "image", nullptr},
        {"480 translucent circles",
         [] { return repeated(R"(<circle cx="32" cy="32" r="32" fill-opacity="0.5"/>)", 480); }, "image",
         nullptr},
        // Masks are not on the list of what is drawn.
        {"15 masked rectangles",
         [] {
             return repeated(R"~(<rect width="64" height="64" mask="url(#m)"/>)~", 15,
                             R"(<mask id="m"><rect width="64" height="64" fill="white"/></mask>)");
         },
         "undecodable", "<mask>"},
        // Text is not part of a shape.
        {"a text of 1,000 characters", [] { return longText(1000); }, "undecodable", "<text>"},
        {"70 translucent circles on a 2000 x 2000 canvas",
         [] { return repeated(R"(<circle cx="32" cy="32" r="32" fill-opacity="0.5"/>)", 70, {}, 2000); },
         "image", nullptr},
        {"a masked rectangle on a 1400 x 1400 canvas",
         [] {
             return repeated(R"~(<rect width="64" height="64" mask="url(#m)"/>)~", 1,
                             R"(<mask id="m"><rect width="64" height="64" fill="white"/></mask>)", 1400);
         },
         "undecodable", "<mask>"},
        // Drawn at a thumbnail's size, but not at the size the document declares.
        {"480 translucent circles on a 7999 x 7999 canvas",
         [] { return repeated(R"(<circle cx="32" cy="32" r="32" fill-opacity="0.5"/>)", 480, {}, 7999); },
         "image", nullptr, "undecodable", "drawn at 7999"},
        {"15 masked rectangles on a 4000 x 4000 canvas",
         [] {
             return repeated(R"~(<rect width="64" height="64" mask="url(#m)"/>)~", 15,
                             R"(<mask id="m"><rect width="64" height="64" fill="white"/></mask>)", 4000);
         },
         "undecodable", "<mask>"},
        {"a path of 990 crossing lines", [] { return crossingPath(990); }, "image", nullptr},
        {"a path of 250 crossing arcs", [] { return crossingPath(250, true); }, "image", nullptr},
        {"a plain icon",
         [] { return bytesOf(svgDocument(R"(<circle cx="32" cy="32" r="30" fill="#336699"/>)")); }, "image",
         nullptr},
    };
    for (const Row& row : rows) {
        const Bytes data = row.make();
        for (const Entry& entry : kEntries) {
            SCOPED_TRACE(std::string(row.name) + " / " + entry.name);
            const testkit::CallCost cost =
                testkit::measureCall({}, [&] { return answerOf(entry.call(data)); });
            std::printf("[cost] %-42s | %-28s | %zu bytes | %s | cpu %.2f s | +%.0f MB | child %.1f s | %s\n",
                        row.name, entry.name, data.size(), cost.returned ? "returned" : cost.ending.c_str(),
                        cost.cpuSeconds, double(cost.residentGrowth) / (1 << 20), cost.wallSeconds,
                        cost.answer.substr(0, 110).c_str());
            EXPECT_TRUE(cost.returned) << cost.ending;
            if (!cost.returned)
                continue;
            const bool declared = entry.declaredSize && row.declaredSizeAnswer;
            const std::string expected = entry.answer ? entry.answer
                                         : declared   ? row.declaredSizeAnswer
                                                      : row.answer;
            const char* reason = entry.answer ? nullptr : declared ? row.declaredSizeReason : row.reason;
            EXPECT_TRUE(cost.answer.starts_with(expected)) << cost.answer;
            if (reason) {
                EXPECT_NE(cost.answer.find(reason), std::string::npos) << cost.answer;
            }
            if (testkit::callLimitsApply()) {
                EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
            }
            EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kMaxResidentGrowth));
        }
    }
}

bool drawsSomething(const Image& image) {
    const auto rgba = image.converted(Image::Format::RGBA8);
    for (int y = 0; y < rgba->pixelHeight(); ++y)
        for (int x = 0; x < rgba->pixelWidth(); ++x)
            if (rgba->row(y)[x * 4 + 3] != 0)
                return true;
    return false;
}

// `text` in a gzip file whose header names it "<svg>.svgz", where a look for SVG text sees it.
std::string gzipped(const std::string& text) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    gz_header header{};
    std::string name = "<svg>.svgz";
    header.name = reinterpret_cast<Bytef*>(name.data());
    deflateSetHeader(&stream, &header);
    std::string out(deflateBound(&stream, uLong(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string utf16(const std::string& ascii) {
    std::string out = "\xff\xfe";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Every spelling of what is refused that the XML, CSS and URL parsers would still read as such, and
// the other ways into the SVG library's loaders and amplifiers.
TEST(HostileSvg, RefusedMarkupIsRefusedInEverySpelling) {
    const std::string redSquare = R"(<rect id="r" width="64" height="64" fill="red"/>)";
    const std::string pngAddress =
        "image/png;base64," + base64(png(4, 4, 8, 2, pngfixtures::deflated(std::string(4 * 13, '\0'))));
    const std::string svgAddress = "image/svg+xml;base64," + base64(bytesOf(svgDocument(redSquare)));
    auto image = [](const std::string& address) {
        return R"(<image width="64" height="64" xlink:href=")" + address + "\"/>";
    };
    std::string marker = R"(<marker id="m">)";
    for (int i = 0; i < 10; ++i)
        marker += R"(<circle r="1"/>)";
    marker += "</marker>";
    std::string manyVertices = "M0 0";
    for (int i = 0; i < 200; ++i)
        manyVertices += " L1 1";
    std::string nestedGroups;
    for (int i = 0; i < 40; ++i)
        nestedGroups = "<g>" + nestedGroups + "</g>";
    struct Case {
        const char* what;
        std::string document;
        const char* reason;
        // Whether a decode takes it for SVG (else it is an unknown format there, and only an explicit
        // SVG rendering hands it to the check).
        bool looksLikeSvg{true};
    };
    const Case cases[] = {
        {"data: spelt with a character reference", svgDocument(image("&#100;ata:" + pngAddress)), "<image>"},
        {"data: with a tab inside", svgDocument(image("da&#9;ta:" + pngAddress)), "<image>"},
        {"data: in capitals", svgDocument(image("DATA:" + pngAddress)), "<image>"},
        {"data: behind a CSS escape",
         svgDocument(R"(<rect width="64" height="64" style="fill:url(&quot;\64 ata:)" + svgAddress +
                     "#r&quot;)\"/>"),
         "style"},
        {"data: split by a comment in a style sheet",
         svgDocument("<style>rect{fill:url(\"da<!-- -->ta:" + svgAddress + "#r\")}</style>" + redSquare),
         "<style>"},
        {"data: split by an element in a style sheet",
         svgDocument("<style>@import \"da<x/>ta:text/css,rect%7Bfill:red%7D\";</style>" + redSquare),
         "<style>"},
        {"a style sheet imported from data:",
         svgDocument("<style>@import url(\"data:text/css,rect%7Bfill:red%7D\");</style>" + redSquare),
         "<style>"},
        {"a document drawn by <use> from data:",
         svgDocument("<use xlink:href=\"data:" + svgAddress + "#r\"/>"), "within the document"},
        {"a document included from data:",
         svgDocument(R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="data:)" + svgAddress +
                     "\" parse=\"xml\"/>"),
         "<xi:include>"},
        {"a style sheet processing instruction",
         R"(<?xml-stylesheet type="text/css" href="data:text/css,rect%7Bfill:red%7D"?>)" +
             svgDocument(redSquare),
         "processing instruction"},
        {"an external DTD",
         R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)" +
             svgDocument(redSquare),
         "DOCTYPE"},
        {"an entity never declared", svgDocument("<text>&e;</text>"), "<text>"},
        {"an entity never declared, where a number is read",
         svgDocument(R"~(<rect width="&e;" height="9"/>)~"), "plain number"},
        {"UTF-7",
         R"(<?xml version="1.0" encoding="UTF-7"?>)" +
             svgDocument(R"(+ADw-rect width="64" height="64"/+AD4-)"),
         "encoding"},
        {"UTF-16", utf16(svgDocument(redSquare)), "UTF-8 XML text", false},
        {"EBCDIC", "\x4c\x6f\xa7\x94" + svgDocument(redSquare), "UTF-8 XML text"},
        {"gzip", gzipped(svgDocument(redSquare)), "UTF-8 XML text"},
        {"a <use> that draws itself", svgDocument(R"(<g id="g"><use xlink:href="#g"/></g>)"), "leads back"},
        {"a pattern filled with itself",
         svgDocument(
             R"~(<pattern id="p" width="8" height="8"><rect width="8" height="8" fill="url(#p)"/></pattern>)~"
             R"~(<rect width="64" height="64" fill="url(#p)"/>)~"),
         "<pattern>"},
        {"a gradient that takes from itself",
         svgDocument(
             R"~(<linearGradient id="g" xlink:href="#g"/><rect width="9" height="9" fill="url(#g)"/>)~"),
         "leads back"},
        {"a filter", svgDocument(R"(<filter id="f"><feFlood flood-color="red"/></filter>)" + redSquare),
         "<filter>"},
        {"url() in a style sheet",
         svgDocument(R"(<style>rect { fill: url(#g) }</style><linearGradient id="g"/>)" + redSquare),
         "<style>"},
        {"opacity from a style sheet on 40 nested groups",
         svgDocument("<style>g { opacity: 0.9 }</style>" + nestedGroups), "<style>"},
        {"40 nested groups", svgDocument(nestedGroups), "nested deeper"},
        {"a marker from a style attribute",
         svgDocument("<path d=\"" + manyVertices + "\" style=\"marker-mid: url(#m)\"/>"), "marker-mid"},
        {"a filter behind a CSS comment",
         svgDocument("<path d=\"" + manyVertices + "\" style=\"/* */filter: u\\72l(#m)\"/>"), "filter"},
        {"markers", svgDocument(marker + "<path d=\"" + manyVertices + "\" marker-mid=\"url(#m)\"/>"),
         "<marker>"},
        // Not on the list of what is drawn, even when harmless here.
        {"an image from a file", svgDocument(R"(<image width="64" height="64" xlink:href="missing.png"/>)"),
         "<image>"},
        {"a marker",
         svgDocument(R"~(<marker id="m"><circle r="2"/></marker><path d="M4 4 L60 4 L60 60" stroke="black" )~"
                     R"~(marker-mid="url(#m)"/>)~"),
         "<marker>"},
        {"a symbol",
         svgDocument(R"(<symbol id="s"><rect width="9" height="9"/></symbol><use xlink:href="#s"/>)"),
         "<symbol>"},
        {"1 MiB and more", svgDocument("<!--" + std::string(1 << 20, 'x') + "-->"), "larger than"},
        {"1,001 elements",
         [] {
             std::string circles;
             for (int i = 0; i < 1000; ++i)
                 circles += R"(<circle r="1"/>)";
             return svgDocument(circles);
         }(),
         "more than 1000 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes data = bytesOf(c.document);
        const auto decoded = ImageDecoder::decode(data, svgAllowed());
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().code, c.looksLikeSvg ? "undecodable" : "unknown-format");
        const auto rendered = ImageDecoder::renderSvg(data, {64, 64}, {});
        ASSERT_FALSE(rendered);
        EXPECT_EQ(rendered.error().code, "undecodable");
        EXPECT_NE(rendered.error().message.find(c.reason), std::string::npos) << rendered.error().message;
    }
}

// What ordinary shape icons hold is read into the model and drawn; what the app's own pictures hold
// beside that (style sheets, text, patterns) draws from the app's own files only.
TEST(HostileSvg, OrdinaryDocumentsStillDraw) {
    const std::string square = R"(<rect width="64" height="64"/>)";
    const std::string shapes[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!-- drawn by hand -->\n" +
            svgDocument(R"(<rect style="fill: #123456; stroke-opacity: 0.5" width="64" height="64"/>)"),
        "\xef\xbb\xbf" + svgDocument("<title>Tom &amp; Jerry</title><desc>none</desc>" + square),
        svgDocument(
            R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/>)~"
            R"~(<stop offset="100%" stop-color="rgb(0, 0, 255)"/></linearGradient>)~"
            R"~(<radialGradient id="r" xlink:href="#g" fx="30%"/>)~"
            R"~(<clipPath id="c"><circle cx="32" cy="32" r="30"/></clipPath>)~"
            R"~(<g id="s"><path d="M0 0 h10 v5 l-5 5 z m20 20 c1 1 2 2 3 3 s4 4 5 5 q1 1 2 2 t3 3 a4 4 0 0 1 5 5"/></g></defs>)~"
            R"~(<rect width="64" height="32" fill="url(#g)" clip-path="url(#c)"/>)~"
            R"~(<circle cx="8" cy="8" r="8" fill="url(#r)" stroke="currentColor" color="teal"/>)~"
            R"~(<use xlink:href="#s" transform="scale(2) rotate(10 5 5)" x="1" y="2"/>)~"
            R"~(<polyline points="1,1 9,9 1,9" fill="none" stroke="#abc" stroke-width="2px"/>)~"),
        svgDocument(R"(<g opacity="0.5"><g opacity="0.5">)" + square + "</g></g>"),
    };
    for (const std::string& document : shapes) {
        SCOPED_TRACE(document.substr(0, 120));
        const auto drawn = ImageDecoder::decode(bytesOf(document), svgAllowed());
        ASSERT_TRUE(drawn) << drawn.error().message;
        EXPECT_TRUE(drawsSomething(**drawn));
    }
    const struct {
        std::string document;
        const char* reason;
    } appsOwn[] = {
        {svgDocument("<style><![CDATA[ .a { fill: #123456; stroke-opacity: 0.5 } ]]></style>"
                     R"(<rect class="a" width="64" height="64"/>)"),
         "<style>"},
        {svgDocument(R"(<text y="20">Tom &amp; Jerry &#x41; metadata: none</text>)" + square), "<text>"},
        {svgDocument(
             R"~(<pattern id="p" width="4" height="4" patternUnits="userSpaceOnUse">)~"
             R"~(<rect width="2" height="2"/></pattern><rect width="64" height="64" style="fill: url('#p')"/>)~"),
         "<pattern>"},
    };
    for (const auto& c : appsOwn) {
        SCOPED_TRACE(c.document.substr(0, 120));
        auto fromApp = svgAllowed();
        fromApp.svgFromApp = true;
        const auto drawn = ImageDecoder::decode(bytesOf(c.document), fromApp);
        ASSERT_TRUE(drawn) << drawn.error().message;
        EXPECT_TRUE(drawsSomething(**drawn));
        const auto refused = ImageDecoder::decode(bytesOf(c.document), svgAllowed());
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find(c.reason), std::string::npos) << refused.error().message;
    }
}

// The app's own vector pictures (icons, built-in shapes, the components' images) all pass and draw as the
// app's own files; the built-in shapes, which the shape store keeps beside downloaded ones, draw from the
// model too.
TEST(HostileSvg, TheAppsOwnVectorPicturesDraw) {
    const auto root = std::filesystem::path(GFX_TEST_FIXTURES) / "../../../..";
    int count = 0;
    for (const char* folder :
         {"app/resources/Images", "app/resources/Shape/Basic", "components/resources/Components.bundle"}) {
        const bool shapes = std::string_view(folder).ends_with("Basic");
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            if (entry.path().extension() != ".svg")
                continue;
            SCOPED_TRACE(entry.path().string());
            ++count;
            std::ifstream file(entry.path(), std::ios::binary);
            const Bytes data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            auto fromApp = svgAllowed();
            fromApp.svgFromApp = true;
            const auto intrinsic = ImageDecoder::decode(data, fromApp);
            ASSERT_TRUE(intrinsic) << intrinsic.error().message;
            const auto icon = ImageDecoder::renderSvg(data, {48, 48}, fromApp);
            ASSERT_TRUE(icon) << icon.error().message;
            EXPECT_TRUE(drawsSomething(**icon));
            if (shapes) {
                const auto fromModel = ImageDecoder::renderSvg(data, {48, 48}, {});
                ASSERT_TRUE(fromModel) << fromModel.error().message;
                EXPECT_TRUE(drawsSomething(**fromModel));
            }
        }
    }
    EXPECT_GT(count, 200);
}

// ---- Documents that cost much where the SVG library reads what the network sends -------------------

// Where a shape icon from the network is drawn: the image loader's 100 px icon, the shape store's
// natural-size decode, a 512 thumbnail and the shape mask of a 12-MP photo.
const struct {
    const char* name;
    std::function<ImageDecoder::Result(const Bytes&)> call;
    // The picture's bytes when drawn.
    std::uint64_t pictureBytes;
} kIconEntries[] = {
    {"100 px icon",
     [](const Bytes& data) {
         auto options = svgAllowed();
         options.targetPixelSize = Size{100, 100};
         return ImageDecoder::decode(data, options);
     },
     100 * 100 * 4},
    {"natural size", [](const Bytes& data) { return ImageDecoder::decode(data, svgAllowed()); },
     100 * 100 * 4},
    {"512 thumbnail",
     [](const Bytes& data) {
         auto options = svgAllowed();
         options.targetPixelSize = Size{512, 512};
         return ImageDecoder::decode(data, options);
     },
     512 * 512 * 4},
    {"4000 x 3000 mask",
     [](const Bytes& data) {
         return ImageDecoder::renderSvg(data, {4000, 3000}, {});
     },
     4000ull * 3000 * 4},
    // The 64-MP limit a 12-MP photo's mask may be enlarged to: only the rows that name an answer there.
    {"8000 x 8000 mask",
     [](const Bytes& data) {
         ImageDecoder::Options limit;
         limit.maxPixelCount = ImageDecoder::defaultMaxPixelCount;
         return ImageDecoder::renderSvg(data, {8000, 8000}, limit);
     },
     8000ull * 8000 * 4},
};

// `call` on a thread whose stack is 1 MB, as the dispatch queues' threads have.
std::string onSmallStack(const std::function<std::string()>& call) {
    struct Work {
        const std::function<std::string()>* call;
        std::string answer;
    } work{&call, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* w = static_cast<Work*>(argument);
            w->answer = (*w->call)();
            return nullptr;
        },
        &work);
    pthread_attr_destroy(&attributes);
    if (started != 0)
        return "no thread";
    pthread_join(thread, nullptr);
    return work.answer;
}

// `body` in a 100 × 100 icon whose view box is `viewBox`.
std::string iconWithViewBox(std::string_view viewBox, std::string_view body) {
    return R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
           R"~(width="100" height="100" viewBox=")~" +
           std::string(viewBox) + "\">" + std::string(body) + "</svg>";
}

// `slivers` thin wavy slivers, each crossing its neighbours many times, in one clip path; `bars` thin
// bars drawn under it.
std::string barsUnderWavySlivers(int slivers, int bars) {
    std::string clip = R"~(<clipPath id="c">)~";
    for (int i = 0; i < slivers; ++i) {
        const double x = i * 100.0 / slivers;
        auto at = [](double value) { return std::to_string(value); };
        clip += "<path d=\"M" + at(x) + " 0 Q" + at(x + 8) + " 50 " + at(x) + " 100 L" + at(x + 0.1) +
                " 100 Q" + at(x - 8) + " 50 " + at(x + 0.1) + " 0 Z\"/>";
    }
    clip += "</clipPath>";
    std::string body;
    for (int i = 0; i < bars; ++i)
        body += R"~(<rect y=")~" + std::to_string(i * 100.0 / bars) +
                R"~(" width="100" height="0.2" clip-path="url(#c)"/>)~";
    return costlysvg::icon(clip + body);
}

// `squares` squares covering the picture, filled with a radial gradient of `stops` stops that repeats
// many times within a pixel.
std::string squaresUnderRepeatingGradient(int squares, int stops) {
    std::string gradient = R"~(<radialGradient id="g" r="0.0001" spreadMethod="repeat">)~";
    for (int i = 0; i < stops; ++i)
        gradient += R"~(<stop offset=")~" + std::to_string(double(i) / (stops - 1)) + R"~(" stop-color="#)~" +
                    (i % 2 ? "ff0000" : "0000ff") + "\"/>";
    gradient += "</radialGradient>";
    return costlysvg::icon(
        gradient + costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#g)"/>)~", squares));
}

// `squares` squares filled with a radial gradient in a view box of a denormal size.
std::string denormalViewBox(int squares) {
    return iconWithViewBox(
        "0 0 1e-310 1e-310",
        R"~(<radialGradient id="r"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
        R"~(</radialGradient>)~" +
            costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#r)"/>)~", squares));
}

// `copies` <use> copies of one small square whose element is nearly 1 MB of text: a long style list, a
// long transform list and many attributes, each read once however often it is copied.
std::string copiesOfALargeElement(int copies) {
    const std::string style = "fill:#123456;" + costlysvg::repeated("stroke-width:1;", 20'000);
    const std::string transform = costlysvg::repeated("translate(0 0) ", 20'000);
    const std::string attributes = costlysvg::repeated(R"~( x="0")~", 50'000);
    std::string body = R"~(<defs><rect id="r" width="1" height="1" style=")~" + style + R"~(" transform=")~" +
                       transform + "\"" + attributes + "/></defs>";
    for (int i = 0; i < copies; ++i)
        body += R"~(<use xlink:href="#r" x=")~" + std::to_string(i % 99) + R"~(" y=")~" +
                std::to_string(i / 99 * 2) + "\"/>";
    return costlysvg::icon(body);
}

// A clip path of `squares` squares named by as many squares.
std::string squaresUnderAClipOfSquares(int squares) {
    return costlysvg::icon(
        R"~(<clipPath id="c">)~" + costlysvg::repeated(R"~(<rect width="100" height="100"/>)~", squares) +
        "</clipPath>" +
        costlysvg::repeated(R"~(<rect width="100" height="100" clip-path="url(#c)"/>)~", squares));
}

// Ordinary shapes at the 64-MP pixel limit, where a 12-MP photo's mask may be enlarged to: a gradient
// icon and a round cut-out. Each draws, bounded against filling its 244 MiB picture in the same child and
// by that picture and a margin in memory.
TEST(HostileSvg, OrdinaryShapesDrawAtThePixelLimit) {
    constexpr std::uint64_t kPictureBytes = 8000ull * 8000 * 4;
    const struct {
        const char* name;
        std::string document;
    } rows[] = {
        {"a disc and a bar filled with gradients",
         costlysvg::icon(
             R"~(<defs><radialGradient id="r"><stop offset="0" stop-color="red"/>)~"
             R"~(<stop offset="1" stop-color="blue"/></radialGradient>)~"
             R"~(<linearGradient id="l" x2="100%"><stop offset="0" stop-color="#fff"/>)~"
             R"~(<stop offset="1" stop-color="#000" stop-opacity="0.5"/></linearGradient></defs>)~"
             R"~(<circle cx="50" cy="50" r="48" fill="url(#r)"/>)~"
             R"~(<rect x="10" y="40" width="80" height="20" fill="url(#l)" stroke="black" stroke-width="2"/>)~")},
        {"a square and a triangle under a round clip path",
         costlysvg::icon(R"~(<clipPath id="c"><circle cx="50" cy="50" r="40"/></clipPath>)~"
                         R"~(<g clip-path="url(#c)"><rect width="100" height="100" fill="#336699"/>)~"
                         R"~(<path d="M0 100 L50 20 L100 100 Z" fill="#ffcc00"/></g>)~")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes data = bytesOf(row.document);
        const auto call = [&] {
            ImageDecoder::Options limit;
            limit.maxPixelCount = ImageDecoder::defaultMaxPixelCount;
            return answerOf(ImageDecoder::renderSvg(data, {8000, 8000}, limit));
        };
        // Sanitizer builds compare no CPU time (their instrumentation slows our code, not the drawing
        // library's), so there the call runs without the yardstick, whose two fills of the picture would cost
        // most of the row's wall time.
        if (!testkit::callLimitsApply()) {
            const testkit::CallCost cost = testkit::measureCall({}, call);
            ASSERT_TRUE(cost.returned) << cost.ending;
            EXPECT_EQ(cost.answer, "image 8000x8000");
            continue;
        }
        const testkit::CallCost cost =
            svgrowcost::measureRow(row.name, "8000 x 8000 mask", data.size(), "image", kPictureBytes, call);
        if (!cost.returned)
            continue;
        EXPECT_EQ(cost.answer, "image 8000x8000");
        EXPECT_LE(cost.relativeCpu(), 5.0) << cost.figures();
        EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kPictureBytes + (48ull << 20))) << cost.figures();
    }
}

// What the SVG library made of documents it was handed as they came: a crash, seconds to minutes of CPU
// or a gigabyte. Each is refused before anything reads it but our own parser, or drawn within the budget
// that follows from the shape model. A row that draws at 4000 × 3000 is bounded against filling a
// picture of that size in the same child; refused rows and small pictures by a wide absolute bound.
TEST(HostileSvg, CostlyNetworkDocumentsAreRefusedOrDrawnWithinTheBudget) {
    using namespace costlysvg;
    const struct {
        const char* name;
        std::function<std::string()> make;
        // At each entry: "image" when drawn, else words of the refusal (none: not tried there).
        std::array<const char*, std::size(kIconEntries)> answers;
        bool smallStack{false};
    } rows[] = {
        {"15 KB: 2,500 nested :not( in a style sheet",
         nestedNotSelector,
         {"<style>", "<style>", "<style>", "<style>"}},
        {"1 MB of descendant rules over 250 nested groups",
         styleSheetOverNestedGroups,
         {"<style>", "<style>", "<style>", "<style>"}},
        {"a plain style sheet of 1 MB", plainStyleSheet, {"<style>", "<style>", "<style>", "<style>"}},
        {"a font-family list of 160 KB",
         [] { return longFontList(160'000); },
         {"<text>", "<text>", "<text>", "<text>"}},
        {"a font-family list of 800 KB",
         [] { return longFontList(800'000); },
         {"<text>", "<text>", "<text>", "<text>"}},
        {"a 1.3 KB zigzag stroked 1e8 wide",
         [] { return wideStroke(150, "1e8"); },
         {"beyond the model", "beyond the model", "beyond the model", "beyond the model"}},
        {"a 10 KB zigzag stroked 1e6 wide",
         [] { return wideStroke(1400, "1e6"); },
         {"drawn at 100", "drawn at 100", "drawn at 512", "drawn at 4000"}},
        {"a zigzag of 40 lines stroked 1e4 wide",
         [] { return wideStroke(40, "1e4"); },
         {"image", "image", "image", "image"}},
        {"a zigzag stroked 1e10 wide",
         [] { return wideStroke(100, "1e10"); },
         {"beyond the model", "beyond the model", "beyond the model", "beyond the model"}},
        {"a zigzag under scale(1e7)",
         [] { return scaledZigzag("1e7"); },
         {"beyond the model", "beyond the model", "beyond the model", "beyond the model"}},
        {"a zigzag under scale(1e5)",
         [] { return scaledZigzag("1e5"); },
         {"too far", "too far", "too far", "too far"}},
        {"703 bytes: text enlarged 50 times", enlargedText, {"<text>", "<text>", "<text>", "<text>"}},
        {"a pattern, a radial gradient and a word",
         patternGradientWord,
         {"<pattern>", "<pattern>", "<pattern>", "<pattern>"}},
        {"radial and linear gradients and group opacity",
         gradientsAndOpacity,
         {"image", "image", "image", "image"}},
        {"250 nested groups on a 1 MB stack",
         [] { return deepGroups(250); },
         {"nested deeper", "nested deeper", "nested deeper", "nested deeper"},
         true},
        {"30 nested groups on a 1 MB stack",
         [] { return deepGroups(30); },
         {"image", "image", "image", "image"},
         true},
        // Costs the budget did not see: each shape under a clip path is cut by the clip's whole outline;
        // a gradient that repeats within a pixel looks through its stops at every pixel; a view box of a
        // denormal size, which the library ignores; text read again for every copy; and the budget's own
        // work on a clip named by many shapes.
        {"398 bars under a clip of 600 wavy slivers",
         [] { return barsUnderWavySlivers(600, 398); },
         {"drawn at 100", "drawn at 100", "drawn at 512", "drawn at 4000"}},
        {"a square under a radial gradient of 256 stops repeating within a pixel",
         [] { return squaresUnderRepeatingGradient(1, 256); },
         {"image", "image", "image", "drawn at 4000"}},
        {"60 radial squares in a view box of 1e-310",
         [] { return denormalViewBox(60); },
         {"view box", "view box", "view box", "view box"}},
        {"499 copies of a 0.9 MB element",
         [] { return copiesOfALargeElement(499); },
         {"image", "image", "image", "image"}},
        {"495 squares under a clip of 495 squares",
         [] { return squaresUnderAClipOfSquares(495); },
         {"drawn at 100", "drawn at 100", "drawn at 512", "drawn at 4000"}},
        // A transform that gradients take by href, composed once for them all; and linear gradients that
        // repeat or reflect within a pixel, priced by the stops looked through at each pixel (the period is
        // 0.013 px at the size each was made for: 512, 4000 x 3000 and 8000 x 8000).
        {"990 gradients taking a transform of 100,000 steps by href",
         [] { return gradientsTakingALongTransform(990, 100'000); },
         {"image", "image", "image", "image", "image"}},
        {"380 squares under a linear gradient of 256 stops repeating within a pixel",
         [] { return squaresUnderFineLinearGradient(380, 256, 0.013, 5.12); },
         {"image", "image", "drawn at 512", "drawn at 4000", "drawn at 8000"}},
        {"7 squares under a linear gradient of 256 stops repeating within a pixel",
         [] { return squaresUnderFineLinearGradient(7, 256, 0.013, 30); },
         {"image", "image", "image", "drawn at 4000", "drawn at 8000"}},
        {"a square under a linear gradient of 256 stops repeating within a pixel",
         [] { return squaresUnderFineLinearGradient(1, 256, 0.013, 80); },
         {"image", "image", "image", "drawn at 4000", "drawn at 8000"}},
        {"a square under a linear gradient of 2 stops repeating within a pixel",
         [] { return squaresUnderFineLinearGradient(1, 2, 0.013, 80); },
         {"image", "image", "image", "image", "drawn at 8000"}},
    };
    for (const auto& row : rows) {
        const Bytes data = bytesOf(row.make());
        for (std::size_t at = 0; at < std::size(kIconEntries); ++at) {
            const auto& entry = kIconEntries[at];
            if (!row.answers[at])
                continue;
            const std::string_view expected = row.answers[at];
            SCOPED_TRACE(std::string(row.name) + " / " + entry.name);
            const bool drawsLarge = expected == "image" && entry.pictureBytes > (64ull << 20) / 4;
            auto call = [&] {
                auto answer = [&] { return answerOf(entry.call(data)); };
                return row.smallStack ? onSmallStack(answer) : answer();
            };
            const testkit::CallCost cost = svgrowcost::measureRow(row.name, entry.name, data.size(), expected,
                                                                  drawsLarge ? entry.pictureBytes : 0, call);
            if (!cost.returned)
                continue;
            // A shape of a few elements drawn large holds its picture and one picture more: the worker's
            // picture buffer, which this process maps too (up to 64 MiB), or a layer.
            EXPECT_LE(
                cost.residentGrowth,
                testkit::memoryBound(drawsLarge ? 2 * entry.pictureBytes + (32ull << 20) : 64ull << 20));
            if (!testkit::callLimitsApply())
                continue;
            if (drawsLarge) {
                // A few times the filling of its picture: ten times or more is a fault.
                EXPECT_LE(cost.relativeCpu(), 8.0);
            } else {
                EXPECT_TRUE(cost.withinSecondsHere(kMaxCpuSeconds)) << cost.figures();
            }
        }
    }
}

} // namespace
