// Hostile SVG documents, made here in memory, through every entry point that draws SVG. Each is refused
// with its reason, or drawn, within 1 s of CPU time (plain build) and 256 MB of resident growth, measured
// in a child process under a 1 GiB address-space limit so that a huge request that fails does not pass
// for cheap. Where no SVG is expected, SVG text never reaches the SVG library at all.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include "support/TextChunkPng.h"

#include <zlib.h>

#include <testkit/CallCost.h>

#include <gtest/gtest.h>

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

// Takes three bytes at a time as a 24-bit group and writes four digits of six bits. Bytes past the
// end count as zero and their digits become '='. The single byte 77 gives the group 0x4d0000,
// digits 19 and 16, and so "TQ==".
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
    // The viewBox is written only when the side differs from 64. It keeps the drawing in 64 × 64
    // units while the canvas grows, so the same body can be tried at 64 and at 7999 pixels.
    return std::string(prolog) +
           R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width=")" +
           std::to_string(side) + "\" height=\"" + std::to_string(side) + "\"" +
           (side != 64 ? " viewBox=\"0 0 64 64\">" : ">") + std::string(body) + "</svg>";
}

// One internal entity of `entityBytes` characters, referred to `uses` times in a text element. The
// leading comment names the root element early, where a quick look for SVG would see it.
Bytes entityExpansion(std::size_t entityBytes, std::size_t uses) {
    // Each reference takes three characters of file and stands for the whole entity. With 20,000
    // characters used 20,000 times, about 80 KB of document would expand to 400 million
    // characters.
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
    // Writes both sides high byte first, as PNG requires: the shifts run 24, 16, 8, 0.
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(std::uint8_t(side >> shift));
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto append = [&](const Bytes& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); };
    append(pngfixtures::pngChunk("IHDR", header));
    // The keyword "n", a zero byte and then the note. The explicit length 2 is needed because a
    // plain literal would end at the zero and lose the separator.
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
    // Depth 8 with colour type 6 is RGBA. The image data inflates to nothing, so the size exists
    // only as a claim in the header.
    return bytesOf(svgDocument(imageElement(png(30000, 30000, 8, 6, pngfixtures::deflated({})))));
}

// Forty different 7999 × 7999 one-bit PNGs, whole and valid, each about 8 KB.
Bytes fortyLargeDataPngs() {
    const std::string rows = [] {
        std::string raw;
        // One filter byte, then 7999 one-bit pixels rounded up to 1000 bytes. All 7999 rows are
        // zero, which is why about 8 MB packs into so few bytes.
        const std::string row(1 + 1000, '\0');
        for (int y = 0; y < 7999; ++y)
            raw += row;
        return raw;
    }();
    // Deflated once and shared by the forty files, which differ only in their text chunk.
    const Bytes idat = pngfixtures::deflated(rows);
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += imageElement(png(7999, 7999, 1, 0, idat, std::to_string(i)), i % 8 * 8, i / 8 * 8, 8);
    return bytesOf(svgDocument(body));
}

// Each group holds two <use> of the one below: `levels` levels draw 2^levels rectangles.
Bytes useFanOut(int levels) {
    // The bottom of the chain. Level 1 draws it twice, level 2 four times and level 29 2^29 =
    // 536,870,912 times, while the document gains only one short group a level.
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
    // `first` has to define the id "l0" that level 1 refers to. The result holds one definition a
    // level and one element on top that draws the highest.
    std::string defs = first;
    for (int i = 1; i <= levels; ++i) {
        std::string level = open;
        // Puts the id in front of the first '>', so `open` must begin with the opening tag that is
        // to carry it and must contain a '>'; without one, insert throws.
        level.insert(level.find('>'), " id=\"l" + std::to_string(i) + "\"");
        std::string below = element;
        // Only the first "#l" in the element is numbered, so it may hold one reference. At level 3
        // "url(#l)" becomes "url(#l2)". An element without "#l" makes replace throw.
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
    // With two copies a level, 12 levels reach the bottom mask 2^12 = 4,096 times and 6 levels 64
    // times. The ~ in the raw string delimiter is needed because url(#l)" contains the pair that
    // would end a plain one.
    return fanOut(levels, 2, R"(<mask id="l0"><rect width="64" height="64" fill="white"/></mask>)", "<mask>",
                  R"~(<rect width="64" height="64" fill="white" mask="url(#l)"/>)~", "</mask>");
}

Bytes nestedPatterns(int levels) {
    // The bottom tile is 1 × 1 and each level above fills a 64 × 64 tile twice with the one below,
    // so 16 levels multiply to 2^16 = 65,536.
    return fanOut(levels, 2,
                  R"(<pattern id="l0" width="1" height="1" patternUnits="userSpaceOnUse">)"
                  R"(<rect width="1" height="1"/></pattern>)",
                  R"(<pattern width="64" height="64" patternUnits="userSpaceOnUse">)",
                  R"~(<rect width="64" height="64" fill="url(#l)"/>)~", "</pattern>");
}

// One text element of `bytes` characters, words of one letter.
Bytes longText(std::size_t bytes) {
    std::string words;
    // Letters fall on even positions and spaces on odd ones, so words of a single letter alternate
    // with spaces and the length ends at exactly `bytes`.
    while (words.size() < bytes)
        words += words.size() % 2 ? ' ' : 'x';
    return bytesOf(svgDocument("<text y=\"20\">" + words + "</text>"));
}

// One path of `segments` straight lines, or wide arcs, between pseudo-random points, crossing each other
// everywhere.
Bytes crossingPath(int segments, bool arcs = false) {
    // The fixed start gives the same path on each run. Six bits of the state, from the sixteenth
    // up, make a coordinate between 0 and 63, which keeps every end point inside the picture.
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return std::to_string(state >> 16 & 63);
    };
    std::string path = "M0 0";
    // An arc has radii of 30 and both flags set, so it takes the long way round between its end
    // points and covers more ground than a line.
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
    // The steps after the first go from 1,1 to 1,1: they add vertices, and with them markers, but
    // no length to the path.
    for (int i = 0; i < vertices; ++i)
        path += " L1 1";
    return bytesOf(svgDocument("<defs>" + marker + "</marker></defs><path d=\"" + path +
                               R"~(" marker-mid="url(#m)" stroke="black"/>)~"));
}

Bytes blurredRectangles(int count) {
    // The region is given in multiples of the shape's own box, the default for filters: 20 times
    // 64 is 1,280 units a side, starting 640 before the rectangle. Each use therefore covers far
    // more than the picture.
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

// Gives "image W×H" or "code: message", one string that can come back from the child process. The
// test compares its start with the expected code and searches the rest for the reason.
std::string answerOf(const ImageDecoder::Result& result) {
    if (result)
        return "image " + std::to_string((*result)->pixelWidth()) + "x" +
               std::to_string((*result)->pixelHeight());
    return result.error().code + ": " + result.error().message;
}

// SVG has to be asked for. Entries that leave these options out expect "unknown-format" for the
// very same bytes.
ImageDecoder::Options svgAllowed() {
    ImageDecoder::Options options;
    options.allowSvg = true;
    return options;
}

// One way into the decoder. When `answer` is set it holds for each document and the row's own
// expectations are not used.
struct Entry {
    const char* name;
    std::function<ImageDecoder::Result(const Bytes&)> call;
    // What every document gives here: "image" when drawn, else the failure's code (nullptr: see the row).
    const char* answer;
    // Drawn at the size the document declares.
    bool declaredSize{false};
};

// Three entries that accept SVG and two that do not. Only the plain decode draws at the size the
// document declares; the thumbnail and renderSvg name a size of their own.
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
    // A function, so the document is built when its row is reached and not while the table is set
    // up.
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
        {"a data: PNG declaring 30000 x 30000", hugeDataPng, "undecodable", "data:"},
        {"forty data: PNGs of 7999 x 7999", fortyLargeDataPngs, "undecodable", "data:"},
        {"<use> fan-out of 2^29", [] { return useFanOut(29); }, "undecodable", "<use>"},
        // The same amplifiers in other forms.
        {"masks nested 12 deep, two a level", [] { return nestedMasks(12); }, "undecodable", "<use>"},
        {"masks nested 6 deep, two a level", [] { return nestedMasks(6); }, "undecodable", "layers"},
        {"patterns nested 16 deep, two a level", [] { return nestedPatterns(16); }, "undecodable", "<use>"},
        {"a marker of 100 circles on 2,000 vertices", [] { return markerOnEveryVertex(2000, 100); },
         "undecodable", "<use>"},
        {"a text of 16,000 characters", [] { return longText(16'000); }, "undecodable", "text"},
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
        {"a text of 1,000 characters", [] { return longText(1000); }, "image", nullptr},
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
             // A mask is refused by its name, so the size of the canvas makes no difference and
             // the row needs no separate answer for the declared size.
             return repeated(R"~(<rect width="64" height="64" mask="url(#m)"/>)~", 15,
                             R"(<mask id="m"><rect width="64" height="64" fill="white"/></mask>)", 4000);
         },
         "undecodable", "<mask>"},
        {"a path of 990 crossing lines", [] { return crossingPath(990); }, "image", nullptr},
        {"a path of 370 crossing arcs", [] { return crossingPath(370, true); }, "image", nullptr},
        {"a plain icon",
         [] { return bytesOf(svgDocument(R"(<circle cx="32" cy="32" r="30" fill="#336699"/>)")); }, "image",
         nullptr},
    };
    for (const Row& row : rows) {
        // Made once in the parent and used for all five entries, so measureCall gets no
        // preparation step.
        const Bytes data = row.make();
        for (const Entry& entry : kEntries) {
            SCOPED_TRACE(std::string(row.name) + " / " + entry.name);
            // Each pair of row and entry has a child process of its own, so memory taken by one
            // call does not count towards the next. The limits are passed here explicitly, with 1
            // GiB of address space.
            const testkit::CallCost cost = testkit::measureCall(
                {}, [&] { return answerOf(entry.call(data)); }, testkit::CallLimits{1ull << 30, 60});
            std::printf("[cost] %-42s | %-28s | %zu bytes | %s | cpu %.2f s | +%.0f MB | %s\n", row.name,
                        entry.name, data.size(), cost.returned ? "returned" : cost.ending.c_str(),
                        cost.cpuSeconds, double(cost.residentGrowth) / (1 << 20),
                        cost.answer.substr(0, 110).c_str());
            // Not an ASSERT: a call that did not return has no answer to check, but the remaining
            // entries and rows are still worth measuring.
            EXPECT_TRUE(cost.returned) << cost.ending;
            if (!cost.returned)
                continue;
            // The answer of the entry comes first, then the one for the declared size, then the
            // general one. For 480 circles on 7999 × 7999, "decode" expects "undecodable", the
            // thumbnail "image" and a decode without SVG "unknown-format".
            const bool declared = entry.declaredSize && row.declaredSizeAnswer;
            const std::string expected = entry.answer ? entry.answer
                                         : declared   ? row.declaredSizeAnswer
                                                      : row.answer;
            const char* reason = entry.answer ? nullptr : declared ? row.declaredSizeReason : row.reason;
            // Compares only the start, since "image" is followed by the size and a code by its
            // message.
            EXPECT_TRUE(cost.answer.starts_with(expected)) << cost.answer;
            // Null for drawn documents and for entries with an answer of their own, where the code
            // alone is checked.
            if (reason) {
                EXPECT_NE(cost.answer.find(reason), std::string::npos) << cost.answer;
            }
            if (testkit::callLimitsApply()) {
                EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
            }
            EXPECT_LE(cost.residentGrowth, kMaxResidentGrowth);
        }
    }
}

// Looks at alpha alone, so black or white paint counts as drawn and only a fully transparent
// picture does not. In RGBA8 the alpha of pixel x is byte x * 4 + 3 of its row.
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
    // Adding 16 to the window bits of 15 makes zlib write a gzip wrapper instead of its own, which
    // deflateSetHeader relies on. An empty string is returned if the stream cannot be set up.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    gz_header header{};
    std::string name = "<svg>.svgz";
    header.name = reinterpret_cast<Bytef*>(name.data());
    // Has to come after the initialisation and before the first deflate. zlib keeps the pointer,
    // so `header` and `name` must stay alive until the header has been written.
    deflateSetHeader(&stream, &header);
    // deflateBound is asked after the header is set, so that it can allow for the name. With room
    // for the whole result, the single Z_FINISH call below can complete the stream.
    std::string out(deflateBound(&stream, uLong(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer from its upper bound to the bytes written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Little-endian UTF-16: the byte order mark ff fe, then each character followed by a zero byte.
// This holds for ASCII input only.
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
    // Leaves out "data:" so that each case can spell the scheme in its own way. The picture itself
    // is valid: four rows of a filter byte and 4 × 3 colour bytes, 4 * 13 = 52 bytes.
    const std::string pngAddress =
        "image/png;base64," + base64(png(4, 4, 8, 2, pngfixtures::deflated(std::string(4 * 13, '\0'))));
    const std::string svgAddress = "image/svg+xml;base64," + base64(bytesOf(svgDocument(redSquare)));
    auto image = [](const std::string& address) {
        return R"(<image width="64" height="64" xlink:href=")" + address + "\"/>";
    };
    // Ten circles. On a path of 201 vertices, of which 199 lie between the ends, they amount to
    // 1,990 drawn circles from a short document.
    std::string marker = R"(<marker id="m">)";
    for (int i = 0; i < 10; ++i)
        marker += R"(<circle r="1"/>)";
    marker += "</marker>";
    std::string manyVertices = "M0 0";
    for (int i = 0; i < 200; ++i)
        manyVertices += " L1 1";
    std::string nestedGroups;
    // Wraps from the inside out, giving 40 groups one within the other. They carry no opacity
    // themselves; the style sheet in the case supplies it.
    for (int i = 0; i < 40; ++i)
        nestedGroups = "<g>" + nestedGroups + "</g>";
    // One document, the words its refusal must contain, and whether plain decoding recognises it
    // as SVG.
    struct Case {
        const char* what;
        std::string document;
        const char* reason;
        // Whether a decode takes it for SVG (else it is an unknown format there, and only an explicit
        // SVG rendering hands it to the check).
        bool looksLikeSvg{true};
    };
    // In the CSS escapes, \64 is the letter d and \72 the letter r. The space after \64 ends the
    // escape; without it the following a would be read as another hex digit. In u\72l no space is
    // needed, as l is not a hex digit.
    const Case cases[] = {
        {"data: spelt with a character reference", svgDocument(image("&#100;ata:" + pngAddress)), "data:"},
        {"data: with a tab inside", svgDocument(image("da&#9;ta:" + pngAddress)), "data:"},
        {"data: in capitals", svgDocument(image("DATA:" + pngAddress)), "data:"},
        {"data: behind a CSS escape",
         svgDocument(R"(<rect width="64" height="64" style="fill:url(&quot;\64 ata:)" + svgAddress +
                     "#r&quot;)\"/>"),
         "data:"},
        {"data: split by a comment in a style sheet",
         svgDocument("<style>rect{fill:url(\"da<!-- -->ta:" + svgAddress + "#r\")}</style>" + redSquare),
         "data:"},
        {"data: split by an element in a style sheet",
         svgDocument("<style>@import \"da<x/>ta:text/css,rect%7Bfill:red%7D\";</style>" + redSquare),
         "data:"},
        {"a style sheet imported from data:",
         svgDocument("<style>@import url(\"data:text/css,rect%7Bfill:red%7D\");</style>" + redSquare),
         "data:"},
        {"a document drawn by <use> from data:",
         svgDocument("<use xlink:href=\"data:" + svgAddress + "#r\"/>"), "data:"},
        {"a document included from data:",
         svgDocument(R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="data:)" + svgAddress +
                     "\" parse=\"xml\"/>"),
         "data:"},
        {"a style sheet processing instruction",
         R"(<?xml-stylesheet type="text/css" href="data:text/css,rect%7Bfill:red%7D"?>)" +
             svgDocument(redSquare),
         "processing instruction"},
        {"an external DTD",
         R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)" +
             svgDocument(redSquare),
         "DOCTYPE"},
        {"an entity never declared", svgDocument("<text>&e;</text>"), "well-formed"},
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
         "leads back"},
        {"a filter", svgDocument(R"(<filter id="f"><feFlood flood-color="red"/></filter>)" + redSquare),
         "filter"},
        {"url() in a style sheet",
         svgDocument(R"(<style>rect { fill: url(#g) }</style><linearGradient id="g"/>)" + redSquare),
         "url()"},
        {"opacity from a style sheet on 40 nested groups",
         svgDocument("<style>g { opacity: 0.9 }</style>" + nestedGroups), "layers"},
        {"markers from a style attribute",
         svgDocument(marker + "<path d=\"" + manyVertices + "\" style=\"marker-mid: url(#m)\"/>"),
         "elements"},
        {"markers behind a CSS comment",
         svgDocument(marker + "<path d=\"" + manyVertices + "\" style=\"/* */marker-mid: u\\72l(#m)\"/>"),
         "elements"},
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
             // With the root <svg> these 1,000 circles make 1,001 elements, one more than the
             // limit named in the message.
             for (int i = 0; i < 1000; ++i)
                 circles += R"(<circle r="1"/>)";
             return svgDocument(circles);
         }(),
         "more than 1000 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes data = bytesOf(c.document);
        // Decoding and rendering are both tried because they differ for text not recognised as
        // SVG: decode answers "unknown-format", while renderSvg still passes it to the check and
        // answers "undecodable".
        const auto decoded = ImageDecoder::decode(data, svgAllowed());
        // Stops the whole test, not just this case, because error() may only be read from a failed
        // result.
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().code, c.looksLikeSvg ? "undecodable" : "unknown-format");
        const auto rendered = ImageDecoder::renderSvg(data, {64, 64}, {});
        ASSERT_FALSE(rendered);
        EXPECT_EQ(rendered.error().code, "undecodable");
        // The code is the same for each refusal, so only the message shows that the intended check
        // spoke and not another one that happened to come first.
        EXPECT_NE(rendered.error().message.find(c.reason), std::string::npos) << rendered.error().message;
    }
}

// What ordinary icons and shapes hold passes the checks and draws.
TEST(HostileSvg, OrdinaryDocumentsStillDraw) {
    const std::string square = R"(<rect width="64" height="64"/>)";
    // Each document comes close to something that is refused. The text holds "metadata:", which
    // ends in "data:" but is no address, and the next document uses url() in a style attribute,
    // where it may refer to an id in the same document. An XML declaration, CDATA, a byte order
    // mark and nested opacity must pass as well.
    const std::string cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!-- drawn by hand -->\n" +
            svgDocument("<style><![CDATA[ .a { fill: #123456; stroke-opacity: 0.5 } ]]></style>"
                        R"(<rect class="a" width="64" height="64"/>)"),
        "\xef\xbb\xbf" + svgDocument(R"(<text y="20">Tom &amp; Jerry &#x41; metadata: none</text>)" + square),
        svgDocument(
            R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/>)~"
            R"~(<stop offset="1" stop-color="blue"/></linearGradient>)~"
            R"~(<radialGradient id="r"><stop offset="0" stop-color="red"/></radialGradient>)~"
            R"~(<clipPath id="c"><circle cx="32" cy="32" r="30"/></clipPath>)~"
            R"~(<pattern id="p" width="4" height="4" patternUnits="userSpaceOnUse">)~"
            R"~(<rect width="2" height="2"/></pattern>)~"
            R"~(<g id="s"><path d="M0 0 L10 0 L5 10 Z"/></g></defs>)~"
            R"~(<rect width="64" height="32" fill="url(#g)" clip-path="url(#c)"/>)~"
            R"~(<rect y="32" width="64" height="32" style="fill: url('#p')"/>)~"
            R"~(<circle cx="8" cy="8" r="8" fill="url(#r)"/><use xlink:href="#s" transform="scale(2)"/>)~"),
        svgDocument(R"(<g opacity="0.5"><g opacity="0.5">)" + square + "</g></g>"),
    };
    for (const std::string& document : cases) {
        // Shortened, since the document itself serves as the name of its case.
        SCOPED_TRACE(document.substr(0, 120));
        const auto drawn = ImageDecoder::decode(bytesOf(document), svgAllowed());
        ASSERT_TRUE(drawn) << drawn.error().message;
        // A successful decode is not enough: a document whose content was dropped would still give
        // a picture, but a fully transparent one.
        EXPECT_TRUE(drawsSomething(**drawn));
    }
}

// The app's own vector pictures (icons, built-in shapes, the components' images) all pass and draw.
TEST(HostileSvg, TheAppsOwnVectorPicturesDraw) {
    // Four directories above the fixtures, from where the resource folders are named.
    const auto root = std::filesystem::path(GFX_TEST_FIXTURES) / "../../../..";
    int count = 0;
    for (const char* folder :
         {"app/resources/Images", "app/resources/Shape/Basic", "components/resources/Components.bundle"}) {
        // Looks at the files directly in the folder, not in folders below it, and throws if the
        // folder does not exist.
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            if (entry.path().extension() != ".svg")
                continue;
            SCOPED_TRACE(entry.path().string());
            ++count;
            std::ifstream file(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep this from being read as the
            // declaration of a function.
            const Bytes data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // Decoded at its own size first, then rendered at 48 × 48. The two can differ in
            // outcome, since the size of the drawing counts towards what is accepted.
            const auto intrinsic = ImageDecoder::decode(data, svgAllowed());
            ASSERT_TRUE(intrinsic) << intrinsic.error().message;
            const auto icon = ImageDecoder::renderSvg(data, {48, 48}, {});
            ASSERT_TRUE(icon) << icon.error().message;
            EXPECT_TRUE(drawsSomething(**icon));
        }
    }
    // Without this the test would pass with nothing checked if the folders held no .svg files.
    EXPECT_GT(count, 200);
}

} // namespace
