// What SVG documents from outside the app cost, before (the SVG library reads the document as it came,
// after the allowlist check) and after (our parser reads it into the shape model, the model's budget
// prices it at the size asked, and the library reads only what the writer wrote); and the costliest
// documents the budget admits, family by family, at each size a shape icon is drawn at. Every draw runs
// in a child process of its own (the call-cost kit), which gives its CPU time and resident growth, so a
// crash or a minute of CPU ends the child and not the benchmark.
#include "SvgBudget.h"
#include "SvgModelReader.h"

#include "../tests/support/CostlySvgs.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <testkit/CallCost.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace gfx;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct Entry {
    const char* name;
    // A decode at the document's size brought to this box, or a drawing at this size.
    std::uint64_t width;
    std::uint64_t height;
    bool decode;
};

// Where a shape icon is drawn: the image loader's 100 px icon, the store's natural size, a 512
// thumbnail, a 12-MP photo's mask, and a mask at the 64-MP limit.
const Entry kEntries[] = {
    {"100 px icon", 100, 100, true},         {"natural size", 0, 0, true},
    {"512 thumbnail", 512, 512, true},       {"4000 x 3000 mask", 4000, 3000, false},
    {"8000 x 8000 mask", 8000, 8000, false},
};

ImageDecoder::Result drawAt(const Bytes& data, const Entry& entry, bool fromApp) {
    ImageDecoder::Options options;
    options.allowSvg = true;
    options.svgFromApp = fromApp;
    if (!entry.decode)
        return ImageDecoder::renderSvg(data, {double(entry.width), double(entry.height)}, options);
    if (entry.width)
        options.targetPixelSize = Size{double(entry.width), double(entry.height)};
    return ImageDecoder::decode(data, options);
}

std::string answerOf(const ImageDecoder::Result& result) {
    if (result)
        return "image " + std::to_string((*result)->pixelWidth()) + "x" +
               std::to_string((*result)->pixelHeight());
    return result.error().message;
}

// One draw in a child: its CPU time, its resident growth and what it gave.
void report(benchmark::State& state, const char* prefix, const testkit::CallCost& cost) {
    state.counters[std::string(prefix) + "cpu_s"] = cost.cpuSeconds;
    state.counters[std::string(prefix) + "MB"] = double(cost.residentGrowth) / (1 << 20);
    state.counters[std::string(prefix) + "returned"] = cost.returned ? 1 : 0;
}

std::string outcome(const testkit::CallCost& cost) {
    if (!cost.returned)
        return cost.ending;
    return cost.answer.starts_with("image") ? cost.answer : "refused";
}

// The documents of the hostile SVG table that the round found.
const struct {
    const char* name;
    std::function<std::string()> make;
} kRoundDocuments[] = {
    {"1: 2,500 nested :not( in a style sheet", costlysvg::nestedNotSelector},
    {"2: 1 MB of rules over 250 nested groups", costlysvg::styleSheetOverNestedGroups},
    {"2: a plain style sheet of 1 MB", costlysvg::plainStyleSheet},
    {"3: a font-family list of 160 KB", [] { return costlysvg::longFontList(160'000); }},
    {"3: a font-family list of 800 KB", [] { return costlysvg::longFontList(800'000); }},
    {"4: a zigzag stroked 1e8 wide", [] { return costlysvg::wideStroke(150, "1e8"); }},
    {"4: a 10 KB zigzag stroked 1e6 wide", [] { return costlysvg::wideStroke(1400, "1e6"); }},
    {"4: a zigzag under scale(1e7)", [] { return costlysvg::scaledZigzag("1e7"); }},
    {"5: text enlarged 50 times", costlysvg::enlargedText},
    {"7: a pattern, a radial gradient and a word", costlysvg::patternGradientWord},
    {"7: gradients and group opacity", costlysvg::gradientsAndOpacity},
    {"8: 250 nested groups", [] { return costlysvg::deepGroups(250); }},
};

// Each round document at each entry, before and after. The child is stopped after 20 s.
void BM_RoundDocuments(benchmark::State& state) {
    const auto& document = kRoundDocuments[state.range(0)];
    const Entry& entry = kEntries[state.range(1)];
    const Bytes data = bytesOf(document.make());
    const testkit::CallLimits limits{3ull << 30, 20};
    for (auto _ : state) {
        const auto before = testkit::measureCall(
            {}, [&] { return answerOf(drawAt(data, entry, true)); }, limits);
        const auto after = testkit::measureCall(
            {}, [&] { return answerOf(drawAt(data, entry, false)); }, limits);
        report(state, "before_", before);
        report(state, "after_", after);
        state.SetLabel(std::string(document.name) + " | " + entry.name + " | before: " + outcome(before) +
                       " | after: " + outcome(after));
    }
}
BENCHMARK(BM_RoundDocuments)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kRoundDocuments)) - 1, 1),
                   benchmark::CreateDenseRange(0, 3, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- The costliest documents the budget admits --------------------------------------------------

// `count` stops of alternating colours, evenly spaced.
std::string alternatingStops(int count) {
    std::string stops;
    for (int i = 0; i < count; ++i)
        stops += "<stop offset=\"" + std::to_string(double(i) / (count - 1)) + "\" stop-color=\"" +
                 (i % 2 ? "red" : "blue") + "\"/>";
    return stops;
}

// A period of a linear gradient far below a pixel at every size drawn here, where no two pixels in a row
// fall at one place of it (0.0002 px at 100 px, 0.014 px at 8000 x 8000).
constexpr double kSubPixelPeriod = 0.00017264;

// Families of documents the model holds, each growing with `n`, each stressing one term of the budget.
const struct {
    const char* name;
    int most;
    std::function<std::string(int n)> make;
} kFamilies[] = {
    {"translucent discs covering the picture", 990,
     [](int n) {
         return costlysvg::icon(
             costlysvg::repeated(R"~(<circle cx="50" cy="50" r="50" fill-opacity="0.5"/>)~", n));
     }},
    {"a filled path of crossing lines", 4900,
     [](int n) { return costlysvg::icon("<path d=\"" + costlysvg::zigzag(n, 100) + "\"/>"); }},
    {"a thin stroke of crossing lines", 4900,
     [](int n) {
         return costlysvg::icon("<path d=\"" + costlysvg::zigzag(n, 100) +
                                R"~(" fill="none" stroke="black"/>)~");
     }},
    {"crossing lines stroked 10 times the picture, round joins", 4900,
     [](int n) { return costlysvg::wideStroke(n, "1000"); }},
    {"crossing lines stroked 1000 times the picture, round joins", 4900,
     [](int n) { return costlysvg::wideStroke(n, "100000"); }},
    {"circles stroked wider than the picture, miter joins", 990,
     [](int n) {
         return costlysvg::icon(costlysvg::repeated(
             R"~(<circle cx="50" cy="50" r="5000" fill="none" stroke="black" stroke-width="10000"/>)~", n));
     }},
    {"squares under group opacity", 495,
     [](int n) {
         return costlysvg::icon(
             costlysvg::repeated(R"~(<g opacity="0.5"><rect width="100" height="100"/></g>)~", n));
     }},
    {"squares under a round clip path", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<clipPath id="c"><circle cx="50" cy="50" r="40"/></clipPath>)~" +
             costlysvg::repeated(R"~(<rect width="100" height="100" clip-path="url(#c)"/>)~", n));
     }},
    {"squares filled with a radial gradient", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<radialGradient id="r" spreadMethod="reflect" r="0.1"><stop offset="0" )~"
             R"~(stop-color="red"/><stop offset="1" stop-color="blue"/></radialGradient>)~" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#r)"/>)~", n));
     }},
    {"squares filled with a linear gradient", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<linearGradient id="l" x2="0.1" spreadMethod="repeat"><stop offset="0" )~"
             R"~(stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient>)~" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#l)"/>)~", n));
     }},
    {"a convex polygon of many vertices", 4900,
     [](int n) {
         std::string points;
         for (int i = 0; i < n; ++i) {
             const double angle = 2 * 3.14159265358979 * i / n;
             points += std::to_string(50 + 48 * std::cos(angle)) + "," +
                       std::to_string(50 + 48 * std::sin(angle)) + " ";
         }
         return costlysvg::icon("<polygon points=\"" + points + "\"/>");
     }},
    {"drops of curves and arcs, stroked", 990,
     [](int n) {
         return costlysvg::icon(costlysvg::repeated(
             R"~(<path d="M50 2 C66 28 84 46 84 64 A34 34 0 0 1 16 64 C16 46 34 28 50 2 Z" stroke="black" stroke-width="4"/>)~",
             n));
     }},
    {"squares filled with a padded radial gradient", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<radialGradient id="r"><stop offset="0" stop-color="red"/>)~"
             R"~(<stop offset="1" stop-color="blue"/></radialGradient>)~" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#r)"/>)~", n));
     }},
    {"squares filled with a radial gradient of 2 stops repeating within a pixel", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<radialGradient id="l" r="0.0001" spreadMethod="repeat"><stop offset="0" )~"
             R"~(stop-color="red"/><stop offset="1" stop-color="blue"/></radialGradient>)~" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#l)"/>)~", n));
     }},
    {"squares filled with a radial gradient of 256 stops repeating within a pixel", 990,
     [](int n) {
         std::string stops;
         for (int i = 0; i < 256; ++i)
             stops += "<stop offset=\"" + std::to_string(i / 255.0) + "\" stop-color=\"" +
                      (i % 2 ? "red" : "blue") + "\"/>";
         return costlysvg::icon(
             R"~(<radialGradient id="l" r="0.0001" spreadMethod="reflect">)~" + stops + "</radialGradient>" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#l)"/>)~", n));
     }},
    {"squares filled with a slanting linear gradient", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<linearGradient id="l" x2="1" y2="0.3">)~" + alternatingStops(2) + "</linearGradient>" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#l)"/>)~", n));
     }},
    {"squares filled with a slanting linear gradient of 256 stops", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<linearGradient id="l" x2="1" y2="0.3">)~" + alternatingStops(256) + "</linearGradient>" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#l)"/>)~", n));
     }},
    {"squares filled with a linear gradient of 2 stops repeating within a pixel", 990,
     [](int n) { return costlysvg::squaresUnderFineLinearGradient(n, 2, kSubPixelPeriod, 1); }},
    {"squares filled with a linear gradient of 256 stops repeating within a pixel", 990,
     [](int n) { return costlysvg::squaresUnderFineLinearGradient(n, 256, kSubPixelPeriod, 1); }},
    {"squares filled with a linear gradient of 256 stops reflecting within a pixel", 990,
     [](int n) { return costlysvg::squaresUnderFineLinearGradient(n, 256, kSubPixelPeriod, 1, "reflect"); }},
    {"squares filled with a padded radial gradient of 256 stops", 990,
     [](int n) {
         return costlysvg::icon(
             R"~(<radialGradient id="r">)~" + alternatingStops(256) + "</radialGradient>" +
             costlysvg::repeated(R"~(<rect width="100" height="100" fill="url(#r)"/>)~", n));
     }},
    {"bars under a clip of 300 wavy slivers", 690,
     [](int n) {
         std::string clip = R"~(<clipPath id="c">)~";
         for (int i = 0; i < 300; ++i) {
             const double x = i / 3.0;
             clip += "<path d=\"M" + std::to_string(x) + " 0 Q" + std::to_string(x + 8) + " 50 " +
                     std::to_string(x) + " 100 L" + std::to_string(x + 0.1) + " 100 Q" +
                     std::to_string(x - 8) + " 50 " + std::to_string(x + 0.1) + " 0 Z\"/>";
         }
         std::string bars;
         for (int i = 0; i < n; ++i)
             bars += "<rect y=\"" + std::to_string(i * 100.0 / n) +
                     R"~(" width="100" height="0.2" clip-path="url(#c)"/>)~";
         return costlysvg::icon(clip + "</clipPath>" + bars);
     }},
    {"tiny squares", 990,
     [](int n) {
         std::string body;
         for (int i = 0; i < n; ++i)
             body += "<rect x=\"" + std::to_string(i % 97) + "\" y=\"" + std::to_string(i / 97 * 9) +
                     R"~(" width="1" height="1"/>)~";
         return costlysvg::icon(body);
     }},
};

// The largest `n` whose document the budget admits at `width` × `height` (0 when none is).
int mostAdmitted(int family, std::uint64_t width, std::uint64_t height) {
    auto admitted = [&](int n) {
        const std::string text = kFamilies[family].make(n);
        const auto reading = codec::SvgModelReader::read(bytesOf(text));
        return reading.model && !codec::SvgBudget::refusalAt(*reading.model, width, height);
    };
    int low = 0, high = kFamilies[family].most + 1;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (admitted(middle) ? low : high) = middle;
    }
    return low;
}

// The costliest document of each family the budget admits at each drawing size, drawn: its budget in
// millions of work units, its CPU time, its resident growth, and the CPU time a unit of work took.
void BM_CostliestAdmitted(benchmark::State& state) {
    const int family = int(state.range(0));
    const Entry& entry = kEntries[state.range(1)];
    const std::uint64_t width = entry.decode ? entry.width : entry.width;
    const std::uint64_t height = entry.height;
    const int n = mostAdmitted(family, width, height);
    const Bytes data = bytesOf(kFamilies[family].make(std::max(n, 1)));
    const auto model = codec::SvgModelReader::read(data).model;
    const auto budget = model ? codec::SvgBudget::cost(*model, width, height) : codec::SvgBudget::Cost{};
    for (auto _ : state) {
        const auto cost = testkit::measureCall(
            {},
            [&] {
                return answerOf(ImageDecoder::renderSvg(data, {double(width), double(height)}, {}));
            },
            testkit::CallLimits{3ull << 30, 60});
        report(state, "", cost);
        state.counters["n"] = n;
        state.counters["budget_M"] = double(budget.work) / 1e6;
        state.counters["layers"] = budget.layers;
        state.counters["ns_per_unit"] = budget.work ? cost.cpuSeconds * 1e9 / double(budget.work) : 0;
        state.SetLabel(std::string(kFamilies[family].name) + " | " + std::to_string(width) + " x " +
                       std::to_string(height) + " | " + outcome(cost));
    }
}
BENCHMARK(BM_CostliestAdmitted)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kFamilies)) - 1, 1), {0, 2, 3, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
