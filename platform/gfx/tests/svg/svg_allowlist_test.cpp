// The app's own SVG files (its bundle's pictures) are read by the SVG library only when every element,
// attribute and style property they hold is on the list of what the app's vector pictures use. Every
// picture the app ships passes and draws exactly as it did before that list existed; what is not on it is
// refused however it is spelt; and what the list lets through still draws within 1 s of CPU time (plain
// build) and 256 MB, or a few times what filling a 12-MP photo's shape mask costs there. (Documents from
// outside the app never reach the list: the shape model reads them, see hostile_svg_test.)
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include "support/CostlySvgs.h"
#include "support/SvgRowCost.h"

#include <core/Hex.h>
#include <core/Sha256.h>

#include <testkit/CallCost.h>
#include <testkit/MemoryBound.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The pixels of `image` as premultiplied BGRA, with its size, in a digest.
std::string pixelDigest(const Image& image) {
    const auto bgra = image.converted(Image::Format::BGRA8Premultiplied);
    std::string pixels = std::to_string(bgra->pixelWidth()) + "x" + std::to_string(bgra->pixelHeight()) + ":";
    for (int y = 0; y < bgra->pixelHeight(); ++y)
        pixels.append(reinterpret_cast<const char*>(bgra->row(y)), std::size_t(bgra->bytesPerRow()));
    const auto digest = core::Sha256::digest(pixels);
    return core::hex::encode(digest);
}

// One of the app's own files.
ImageDecoder::Options svgAllowed() {
    ImageDecoder::Options options;
    options.allowSvg = true;
    options.svgFromApp = true;
    return options;
}

// Every SVG file the app ships, by its path under the source root.
std::vector<fs::path> shippedPictures(const fs::path& root) {
    std::vector<fs::path> found;
    for (const char* folder : {"app/resources", "components/resources"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file() && entry.path().extension() == ".svg")
                found.push_back(fs::relative(entry.path(), root));
    std::sort(found.begin(), found.end());
    return found;
}

// Each shipped picture at its own size and as a 48-point icon at scale 3 passes the checks and gives the
// very pixels it gave before the checks were an allowlist: the digests in the table were taken then.
TEST(SvgAllowlist, EveryShippedPictureDrawsAsBefore) {
    const fs::path root = fs::path(GFX_TEST_FIXTURES) / "../../../..";
    std::map<std::string, std::string> before;
    {
        std::ifstream table(fs::path(GFX_TEST_FIXTURES) / "shipped_svg_pixels.txt");
        std::string line;
        while (std::getline(table, line)) {
            const auto space = line.rfind(' ');
            if (!line.empty() && line.front() != '#' && space != std::string::npos)
                before[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    const auto pictures = shippedPictures(root);
    EXPECT_GT(pictures.size(), 230u);
    for (const fs::path& picture : pictures) {
        SCOPED_TRACE(picture.string());
        const Bytes data = readFile(root / picture);
        ImageDecoder::Options iconScale = svgAllowed();
        iconScale.scale = 3;
        const struct {
            const char* size;
            ImageDecoder::Result drawn;
        } drawings[] = {
            {"natural", ImageDecoder::decode(data, svgAllowed())},
            {"icon", ImageDecoder::renderSvg(data, {48, 48}, iconScale)},
        };
        for (const auto& drawing : drawings) {
            const std::string key = picture.generic_string() + " " + drawing.size;
            ASSERT_TRUE(drawing.drawn) << key << ": " << drawing.drawn.error().message;
            const std::string digest = pixelDigest(**drawing.drawn);
            const auto known = before.find(key);
            if (known == before.end())
                ADD_FAILURE() << "no earlier drawing of " << key << " " << digest;
            else
                EXPECT_EQ(digest, known->second) << key;
        }
    }
}

// ---- What costs much, in every spelling ------------------------------------------------------------

constexpr double kMaxCpuSeconds = 1.0;
constexpr std::uint64_t kMaxResidentGrowth = 256ull << 20;

// `body` in a 100 × 100 icon, after `prolog`.
std::string icon(std::string_view body, std::string_view prolog = {}) {
    return std::string(prolog) +
           R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(width="100" height="100" viewBox="0 0 100 100">)" +
           std::string(body) + "</svg>";
}

std::string repeated(std::string_view text, int count, std::string_view separator = {}) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(i ? separator : std::string_view{}) + std::string(text);
    return out;
}

const std::string kSquare = R"(<rect width="100" height="100"/>)";

// `count` squares that each draw with `attributes`.
std::string squares(int count, std::string_view attributes) {
    return repeated("<rect width=\"100\" height=\"100\" " + std::string(attributes) + "/>", count);
}

using costlysvg::zigzag;

struct Entry {
    const char* name;
    std::function<ImageDecoder::Result(const Bytes&)> call;
    // The picture's bytes when drawn, when they are many (else 0).
    std::uint64_t largePictureBytes{0};
};

// Where a vector picture is drawn: its own size, a thumbnail, and the size of a 12-MP photo's mask.
const Entry kEntries[] = {
    {"natural size", [](const Bytes& data) { return ImageDecoder::decode(data, svgAllowed()); }},
    {"512 thumbnail",
     [](const Bytes& data) {
         auto options = svgAllowed();
         options.targetPixelSize = Size{512, 512};
         return ImageDecoder::decode(data, options);
     }},
    {"4000 x 3000 mask",
     [](const Bytes& data) {
         return ImageDecoder::renderSvg(data, {4000, 3000}, svgAllowed());
     },
     4000ull * 3000 * 4},
};

// A drawing at a large size against filling its picture in the same child: what the list lets through
// costs at most this many times that (ten times what it costs on a quiet machine is a fault).
constexpr double kMaxCpuAgainstFilling = 15;

using svgrowcost::answerOf;

struct CostRow {
    const char* name;
    std::string document;
    // At each entry: "image" when the document is drawn, else words of the refusal.
    std::array<const char*, 3> answers;
};

void expectCheap(const std::vector<CostRow>& rows) {
    for (const CostRow& row : rows) {
        const Bytes data = bytesOf(row.document);
        for (std::size_t at = 0; at < std::size(kEntries); ++at) {
            const Entry& entry = kEntries[at];
            const std::string_view expected = row.answers[at];
            SCOPED_TRACE(std::string(row.name) + " / " + entry.name);
            // A large drawing does legitimate work: it is bounded against filling its picture.
            const bool drawsLarge = expected == "image" && entry.largePictureBytes;
            const testkit::CallCost cost =
                svgrowcost::measureRow(row.name, entry.name, data.size(), expected, entry.largePictureBytes,
                                       [&] { return answerOf(entry.call(data)); });
            if (!cost.returned)
                continue;
            if (testkit::callLimitsApply()) {
                if (drawsLarge)
                    EXPECT_LE(cost.relativeCpu(), kMaxCpuAgainstFilling);
                else
                    EXPECT_TRUE(cost.withinSecondsHere(kMaxCpuSeconds)) << cost.figures();
            }
            EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kMaxResidentGrowth));
        }
    }
}

// The same answer at every entry.
std::array<const char*, 3> everywhere(const char* answer) {
    return {answer, answer, answer};
}

// Filter functions, which the SVG library draws from any of these spellings, cost per pixel and per
// function: each spelling is refused. (Each of these documents costs seconds or more where the checks
// were a list of what is refused.)
TEST(SvgAllowlist, FilterFunctionsAreRefusedInEverySpelling) {
    const std::string blurs = repeated("blur(40)", 30, " ");
    expectCheap({
        {"10 squares, 30 chained blur() in the attribute", icon(squares(10, "filter=\"" + blurs + "\"")),
         everywhere("filter")},
        {"30 squares, drop-shadow() in a style attribute",
         icon(squares(30, R"~(style="fill: red; filter: drop-shadow(0 0 30px black) blur(30px)")~")),
         everywhere("filter")},
        {"900 squares and one style sheet rule",
         icon("<style>rect { filter: blur(20px) }</style>" + squares(900, "")), everywhere("filter")},
        {"the property behind a CSS escape", icon(squares(30, R"~(style="f\69lter: blur(30px)")~")),
         everywhere("escape")},
        {"the rule behind a CSS escape",
         icon(R"~(<style>rect { \66 ilter: blur(30px) }</style>)~" + squares(30, "")), everywhere("escape")},
        {"the property between CSS comments",
         icon(squares(30, R"~(style="/* a */filter/* b */: /* c */blur(30px)")~")), everywhere("filter")},
        {"the rule between CSS comments",
         icon("<style>/* a */rect/* b */{/* c */filter/* d */:blur(30px)}</style>" + squares(30, "")),
         everywhere("filter")},
        {"the rule split by an XML comment",
         icon("<style>rect { fil<!-- -->ter: blur(30px) }</style>" + squares(30, "")), everywhere("filter")},
        {"the rule in a CDATA section",
         icon("<style><![CDATA[rect { filter: blur(30px) }]]></style>" + squares(30, "")),
         everywhere("filter")},
        {"the property between comment marks in strings",
         icon(squares(30, R"~(style="fill: '/*'; filter: blur(30px); stroke: '*/'")~")),
         everywhere("filter")},
        {"the property behind a character reference",
         icon(squares(30, R"~(style="&#102;ilter: blur(30px)")~")), everywhere("filter")},
        {"the function on a group", icon("<g filter=\"" + blurs + "\">" + squares(10, "") + "</g>"),
         everywhere("filter")},
        {"a filter function that is not blur()",
         icon(squares(30, R"~(style="filter: grayscale(1) contrast(2) hue-rotate(90deg)")~")),
         everywhere("filter")},
    });
}

// A finely dashed circle: 20,000 dashes, in periods long enough not to be drawn as a solid line.
const std::string kDashedCircle =
    R"~(<circle cx="50" cy="50" r="40" fill="none" stroke="black" stroke-dasharray=")~" +
    repeated("0.005 0.02", 8, " ") + "\"/>";

// Other features that cost per pixel, per point or per dash, each many times over: refused when not on
// the list, bounded when on it. (Each of these documents costs more than a second or 256 MB, or
// crashes, where the checks were a list of what is refused.)
TEST(SvgAllowlist, CostlyFeaturesAreRefusedOrBounded) {
    const std::string points = zigzag(990, 100);
    const std::array<const char*, 3> drawnSmall{"image", "image", "drawn at 4000"};
    expectCheap({
        {"a marker on each of 150 points, a finely dashed circle",
         icon(R"(<marker id="m" markerWidth="100" markerHeight="100">)" + kDashedCircle + "</marker>" +
              "<path d=\"" + zigzag(150, 100) + R"~(" stroke="black" marker-mid="url(#m)"/>)~"),
         everywhere("dashes")},
        {"10 squares under a mask of 30 finely dashed circles",
         icon(R"(<mask id="m">)" + repeated(kDashedCircle, 30) + "</mask>" +
              squares(10, R"~(mask="url(#m)")~")),
         everywhere("dashes")},
        {"3 squares filled with a pattern of 30 finely dashed circles",
         icon(R"(<pattern id="p" width="100" height="100" patternUnits="userSpaceOnUse">)" +
              repeated(kDashedCircle, 30) + "</pattern>" + squares(3, R"~(fill="url(#p)")~")),
         everywhere("dashes")},
        {"a stroke-dasharray of 20,000 entries",
         icon("<path d=\"" + points + R"~(" fill="none" stroke="black" stroke-dasharray=")~" +
              repeated("0.001", 20000, " ") + "\"/>"),
         everywhere("entries")},
        {"tiny dashes along a path far beyond the picture",
         icon("<path d=\"" + zigzag(990, 100000) +
              R"~(" fill="none" stroke="black" stroke-dasharray="0.01"/>)~"),
         everywhere("dashes")},
        {"tiny dashes from a style sheet",
         icon(R"(<style>path { stroke-dasharray: 0.01 }</style><path d=")" + points +
              R"~(" fill="none" stroke="black"/>)~"),
         everywhere("dashes")},
        {"990 letters as large as the picture",
         icon(R"(<text x="0" y="100" font-size="150">)" + repeated("W", 990) + "</text>"),
         everywhere("text is longer")},
        {"a stroke wider than the picture with round joins on 990 points",
         icon(
             "<path d=\"" + points +
             R"~(" fill="none" stroke="black" stroke-width="100000" stroke-linejoin="round" stroke-linecap="round"/>)~"),
         drawnSmall},
    });
}

// What the list lets through draws within the budget wherever it is drawn, or is refused at a size
// where it would cost too much; what it does not list is refused however harmless, and so is a spelling
// the SVG library would ignore.
TEST(SvgAllowlist, WhatIsListedDrawsWithinTheBudget) {
    const std::string points = zigzag(990, 100);
    const std::array<const char*, 3> drawnSmall{"image", "image", "drawn at 4000"};
    expectCheap({
        {"filter in mixed case", icon(squares(30, R"~(style="FiLtEr: blur(30px)")~")), everywhere("filter")},
        {"a filter rule in capitals", icon("<style>rect { FILTER: BLUR(30px) }</style>" + squares(30, "")),
         everywhere("filter")},
        {"a marker on each of 100 points",
         icon(
             R"(<marker id="m" markerWidth="100" markerHeight="100"><circle cx="50" cy="50" r="50"/></marker>)"
             "<path d=\"" +
             zigzag(100, 100) + R"~(" stroke="black" marker-mid="url(#m)"/>)~"),
         everywhere("<marker>")},
        {"10 squares under a mask",
         icon(R"(<mask id="m"><rect width="100" height="100" fill="white"/></mask>)" +
              squares(10, R"~(mask="url(#m)")~")),
         everywhere("<mask>")},
        {"a pattern of tiny tiles on 30 squares",
         icon(R"(<pattern id="p" width="0.05" height="0.05" patternUnits="userSpaceOnUse">)"
              R"(<rect width="0.025" height="0.025"/></pattern>)" +
              squares(30, R"~(fill="url(#p)")~")),
         drawnSmall},
        {"dashes of a length that scales",
         icon(R"~(<circle cx="50" cy="50" r="40" stroke="black" stroke-dasharray="1% 0.1em"/>)~"),
         everywhere("plain lengths")},
        {"a dashed circle", icon(R"~(<circle cx="50" cy="50" r="40" stroke="black" stroke-dasharray="3"/>)~"),
         drawnSmall},
        {"100 letters as large as the picture",
         icon(R"(<text x="0" y="100" font-size="150">)" + repeated("W", 100) + "</text>"), drawnSmall},
        {"letters sized relative to their parent",
         icon(R"(<g font-size="1000%"><text y="100" font-size="1000%">W</text></g>)"),
         everywhere("font-size")},
        {"a stroke wider than the picture with round joins on 200 points",
         icon(
             "<path d=\"" + zigzag(200, 100) +
             R"~(" fill="none" stroke="black" stroke-width="100000" stroke-linejoin="round" stroke-linecap="round"/>)~"),
         everywhere("image")},
        {"28 circles far larger than the picture, stroked as wide",
         icon(repeated(
             R"~(<circle cx="50" cy="50" r="1000000" fill="none" stroke="black" stroke-width="1000000"/>)~",
             28)),
         everywhere("image")},
        {"5 squares under a round clip path",
         icon(R"(<clipPath id="c"><circle cx="50" cy="50" r="40"/></clipPath>)" +
              squares(5, R"~(clip-path="url(#c)")~")),
         everywhere("image")},
        {"150 squares under a round clip path",
         icon(R"(<clipPath id="c"><circle cx="50" cy="50" r="40"/></clipPath>)" +
              squares(150, R"~(clip-path="url(#c)")~")),
         drawnSmall},
        {"a path of 990 crossing lines", icon("<path d=\"" + points + "\"/>"), drawnSmall},
        {"28 translucent discs", icon(repeated(R"(<circle cx="50" cy="50" r="50" fill-opacity="0.5"/>)", 28)),
         everywhere("image")},
        // Each of these costs about 1 ms drawn as a 512 thumbnail, for the rows it crosses more than for
        // its pixels: a second in all.
        {"998 translucent discs",
         icon(repeated(R"(<circle cx="50" cy="50" r="50" fill-opacity="0.5"/>)", 998)),
         {"image", "drawn at 512", "drawn at 4000"}},
        {"the simplest shape", icon(kSquare), everywhere("image")},
    });
}

// At the pixel limit the picture itself is most of the budget: the simplest shape still draws, and a
// shape of a few elements and a few dozen points too, while more is refused for its size. A drawing is
// bounded against filling its 244 MiB picture in the same child, and by that picture and a margin in
// memory; a refusal by a wide absolute bound.
TEST(SvgAllowlist, ShapesAtThePixelLimit) {
    constexpr std::uint64_t kPictureBytes = 8000ull * 8000 * 4;
    const struct {
        const char* name;
        std::string document;
        const char* answer;
    } rows[] = {
        {"the simplest shape", icon(kSquare), "image 8000x8000"},
        {"a star of 46 points and commands",
         icon(R"(<path d="M50 2 L61 38 L98 38 L68 60 L79 96 L50 74 L21 96 L32 60 L2 38 L39 38 Z"/>)"
              R"(<path d="M50 20 L55 45 L80 45 L60 58 L68 80 L50 67 L32 80 L40 58 L20 45 L45 45 Z"/>)"),
         "image 8000x8000"},
        {"40 translucent discs", icon(repeated(R"(<circle cx="50" cy="50" r="50" fill-opacity="0.5"/>)", 40)),
         "undecodable: the SVG document is refused: drawn at 8000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes data = bytesOf(row.document);
        const bool draws = std::string_view(row.answer).starts_with("image");
        const auto call = [&] {
            ImageDecoder::Options limit = svgAllowed();
            limit.maxPixelCount = ImageDecoder::defaultMaxPixelCount;
            return answerOf(ImageDecoder::renderSvg(data, {8000, 8000}, limit));
        };
        const testkit::CallLimits limits;
        const testkit::CallCost cost =
            draws ? testkit::measureCallAgainst(
                        {}, [] { testkit::fillPicture(kPictureBytes); }, call, limits)
                  : testkit::measureCall({}, call, limits);
        std::printf(
            "[cost] %-40s | 8000 x 8000 | %s | cpu %5.2f s (%5.1f x) | +%4.0f MB | child %5.1f s | %s\n",
            row.name, cost.returned ? "returned" : cost.ending.c_str(), cost.cpuSeconds,
            cost.againstYardstick ? cost.relativeCpu() : 0.0, double(cost.residentGrowth) / (1 << 20),
            cost.wallSeconds, cost.answer.substr(0, 80).c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_TRUE(cost.answer.starts_with(row.answer)) << cost.answer;
        EXPECT_LE(cost.residentGrowth,
                  testkit::memoryBound(draws ? kPictureBytes + (48ull << 20) : 64ull << 20));
        if (!testkit::callLimitsApply())
            continue;
        if (draws) {
            EXPECT_LE(cost.relativeCpu(), 3.0);
        } else {
            EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
        }
    }
}

} // namespace
