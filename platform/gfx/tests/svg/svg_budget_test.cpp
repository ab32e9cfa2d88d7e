// What the shape model's budget charges a gradient follows how the drawing library draws it: it looks
// through the stops again wherever the next pixel of a row falls between other stops, which a gradient
// repeating within a pixel does at every pixel, and an ordinary one seldom. Ordinary gradient pictures
// stay admitted at every size a shape is drawn at; and the CPU a drawing may take follows the costliest
// documents the budget admits at its size.
#include "SvgBudget.h"
#include "SvgModelReader.h"

#include "support/CostlySvgs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using gfx::codec::SvgBudget;
using gfx::codec::SvgModelReader;

std::optional<gfx::codec::SvgModel> modelOf(const std::string& document) {
    const std::vector<std::uint8_t> data(document.begin(), document.end());
    auto reading = SvgModelReader::read(data);
    EXPECT_TRUE(reading.model) << reading.refusal;
    return std::move(reading.model);
}

double workOf(const std::string& document, std::uint64_t side) {
    const auto model = modelOf(document);
    return model ? double(SvgBudget::cost(*model, side, side).work) : 0;
}

std::string stops(int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<stop offset=\"" + std::to_string(double(i) / (count - 1)) + "\" stop-color=\"#" +
               (i % 2 ? "f00" : "00f") + "\"/>";
    return out;
}

// One square covering the picture, under a gradient whose element opens with `open`.
std::string squareUnder(const std::string& open, int stopCount, const char* kind = "linearGradient") {
    return costlysvg::icon("<" + std::string(kind) + " id=\"g\" " + open + ">" + stops(stopCount) + "</" +
                           kind + R"~(><rect width="100" height="100" fill="url(#g)"/>)~");
}

TEST(SvgBudget, AGradientPaysForItsStopsWhereverThePixelsOfARowFallBetweenOthers) {
    constexpr std::uint64_t kSide = 512;
    constexpr double kPixels = double(kSide) * kSide;
    auto lookup = [](int stopCount) {
        return double(SvgBudget::kStopLookup) + double(stopCount) / double(SvgBudget::kStopsPerLookupUnit);
    };
    const struct {
        const char* name;
        std::string document;
        // The same gradient, drawn where its pixels seldom fall between other stops.
        std::string coarse;
        int stops;
        // Look-ups a pixel, at least (and at most, when `atMost` is given).
        double atLeast;
        std::optional<double> atMost;
    } rows[] = {
        {"256 stops repeating within a pixel", costlysvg::squaresUnderFineLinearGradient(1, 256, 0.013, 5.12),
         costlysvg::squaresUnderFineLinearGradient(1, 256, 1e5, 5.12), 256, 0.99, 1.01},
        {"256 stops reflecting within a pixel",
         costlysvg::squaresUnderFineLinearGradient(1, 256, 0.013, 5.12, "reflect"),
         costlysvg::squaresUnderFineLinearGradient(1, 256, 1e5, 5.12, "reflect"), 256, 0.99, 1.01},
        {"2 stops repeating within a pixel", costlysvg::squaresUnderFineLinearGradient(1, 2, 0.013, 5.12),
         costlysvg::squaresUnderFineLinearGradient(1, 2, 1e5, 5.12), 2, 0.99, 1.01},
        // Stops two pixels apart across a slanting square: a look-up every other pixel or so.
        {"256 padded stops across the picture", squareUnder(R"~(x2="1" y2="0.3")~", 256),
         squareUnder(R"~(x2="0" y2="1")~", 256), 256, 0.4, 0.6},
        // From the middle to the edge, 256 rings: about a ring a pixel, and no more.
        {"256 padded rings", squareUnder(R"~(r="0.5")~", 256, "radialGradient"),
         squareUnder(R"~(r="0.5")~", 2, "radialGradient"), 256, 0.85, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double extra = (workOf(row.document, kSide) - workOf(row.coarse, kSide)) / kPixels;
        EXPECT_GE(extra, row.atLeast * lookup(row.stops));
        if (row.atMost) {
            EXPECT_LE(extra, *row.atMost * lookup(row.stops));
        }
    }
    // A gradient that runs down the picture is the same along each row: it looks once a row.
    const double vertical = workOf(squareUnder(R"~(x2="0" y2="1")~", 256), kSide);
    const double plain = workOf(squareUnder(R"~(x2="0" y2="1")~", 2), kSide);
    EXPECT_LE(vertical - plain, double(kSide) * lookup(256) * 2);
}

// Gradients as ordinary pictures hold them (the app's own images, stripes, a rainbow) are admitted
// wherever a shape is drawn, up to the 64-MP limit.
TEST(SvgBudget, OrdinaryGradientsAreAdmittedAtEverySize) {
    std::vector<std::pair<std::string, std::string>> documents{
        {"stripes", squareUnder(R"~(x2="0.1" y2="0.05" spreadMethod="repeat")~", 4)},
        {"reflected stripes", squareUnder(R"~(x2="0.05" spreadMethod="reflect")~", 3)},
        {"a rainbow", squareUnder(R"~(x2="1" y2="1")~", 7)},
    };
    const auto images = std::filesystem::path(GFX_TEST_FIXTURES) / "../../../../app/resources/Images";
    int withGradients = 0;
    for (const auto& entry : std::filesystem::directory_iterator(images)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<std::uint8_t> data(text.begin(), text.end());
        if (entry.path().extension() != ".svg" || text.find("Gradient") == std::string::npos ||
            !SvgModelReader::read(data).model)
            continue;
        ++withGradients;
        documents.emplace_back(entry.path().filename().string(), text);
    }
    EXPECT_GE(withGradients, 5);
    for (const auto& [name, document] : documents) {
        SCOPED_TRACE(name);
        const auto model = modelOf(document);
        if (!model)
            continue;
        for (const auto& [width, height] :
             {std::pair<std::uint64_t, std::uint64_t>{100, 100}, {512, 512}, {4000, 3000}, {8000, 8000}}) {
            EXPECT_EQ(SvgBudget::refusalAt(*model, width, height), std::nullopt) << width << " x " << height;
        }
    }
}

TEST(SvgBudget, TheCpuLimitOfADrawingFollowsTheCostliestAdmittedAtItsSize) {
    const auto& measured = SvgBudget::kCostliestAdmitted;
    // In order of size, as the limit between them reads them.
    for (std::size_t i = 1; i < std::size(measured); ++i) {
        EXPECT_LT(measured[i - 1].pixels, measured[i].pixels);
        EXPECT_LE(measured[i - 1].cpuSeconds, measured[i].cpuSeconds);
    }
    const struct {
        std::uint64_t width, height;
        std::size_t figure;
    } sizes[] = {{100, 100, 0}, {512, 512, 1}, {4000, 3000, 2}, {8000, 8000, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        ASSERT_EQ(measured[size.figure].pixels, size.width * size.height);
        EXPECT_DOUBLE_EQ(SvgBudget::cpuSecondsFor(size.width, size.height),
                         SvgBudget::kCpuMultiple * measured[size.figure].cpuSeconds);
    }
    // Between two sizes measured, between their limits; below the smallest, its limit; past the largest,
    // growing with the pixels.
    const double at512 = SvgBudget::cpuSecondsFor(512, 512);
    const double at4000 = SvgBudget::cpuSecondsFor(4000, 3000);
    const double between = SvgBudget::cpuSecondsFor(2000, 2000);
    EXPECT_GT(between, at512);
    EXPECT_LT(between, at4000);
    EXPECT_DOUBLE_EQ(SvgBudget::cpuSecondsFor(16, 16), SvgBudget::cpuSecondsFor(100, 100));
    EXPECT_DOUBLE_EQ(SvgBudget::cpuSecondsFor(16000, 8000), 2 * SvgBudget::cpuSecondsFor(8000, 8000));
}

} // namespace
