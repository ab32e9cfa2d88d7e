// Hostile SVG documents, made here in memory, through every entry point that draws SVG. Each is refused
// with its reason, or drawn, within 1 s of CPU time (plain build) and 256 MB of resident growth, measured
// in a child process under a 1 GiB address-space limit so that a huge request that fails does not pass
// for cheap. Where no SVG is expected, SVG text never reaches the SVG library at all.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include "support/TextChunkPng.h"

#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>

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

// `body` in a 64 × 64 picture, after `prolog`.
std::string svgDocument(std::string_view body, std::string_view prolog = {}) {
    return std::string(prolog) +
           R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(width="64" height="64">)" +
           std::string(body) + "</svg>";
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

std::string answerOf(const ImageDecoder::Result& result) {
    if (result)
        return "image " + std::to_string((*result)->pixelWidth()) + "x" +
               std::to_string((*result)->pixelHeight());
    return result.error().code + ": " + result.error().message;
}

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
};

const Entry kEntries[] = {
    {"decode", [](const Bytes& data) { return ImageDecoder::decode(data, svgAllowed()); }, nullptr},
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
        // What the checks let through still draws.
        {"<use> fan-out of 2^6", [] { return useFanOut(6); }, "image", nullptr},
        {"a plain icon",
         [] { return bytesOf(svgDocument(R"(<circle cx="32" cy="32" r="30" fill="#336699"/>)")); }, "image",
         nullptr},
    };
    for (const Row& row : rows) {
        const Bytes data = row.make();
        for (const Entry& entry : kEntries) {
            SCOPED_TRACE(std::string(row.name) + " / " + entry.name);
            const testkit::CallCost cost = testkit::measureCall(
                {}, [&] { return answerOf(entry.call(data)); }, testkit::CallLimits{1ull << 30, 60});
            std::printf("[cost] %-42s | %-28s | %zu bytes | %s | cpu %.2f s | +%.0f MB | %s\n", row.name,
                        entry.name, data.size(), cost.returned ? "returned" : cost.ending.c_str(),
                        cost.cpuSeconds, double(cost.residentGrowth) / (1 << 20),
                        cost.answer.substr(0, 110).c_str());
            EXPECT_TRUE(cost.returned) << cost.ending;
            if (!cost.returned)
                continue;
            const std::string expected = entry.answer ? entry.answer : row.answer;
            EXPECT_TRUE(cost.answer.starts_with(expected)) << cost.answer;
            if (!entry.answer && row.reason) {
                EXPECT_NE(cost.answer.find(row.reason), std::string::npos) << cost.answer;
            }
            if (testkit::callLimitsApply()) {
                EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
            }
            EXPECT_LE(cost.residentGrowth, kMaxResidentGrowth);
        }
    }
}

} // namespace
