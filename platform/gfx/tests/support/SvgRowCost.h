#pragma once

// One row of an SVG cost table at one entry point: the call measured in a child, its line of figures
// printed, and its answer checked. Each table sets its own bounds on the cost it gets back.

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <testkit/CallCost.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace svgrowcost {

// "image W×H", or the refusal's code and message.
inline std::string answerOf(const gfx::ImageDecoder::Result& result) {
    if (result)
        return "image " + std::to_string((*result)->pixelWidth()) + "x" +
               std::to_string((*result)->pixelHeight());
    return result.error().code + ": " + result.error().message;
}

// Measures `call` on a document of `documentBytes`, expected to answer "image" (drawn) or with a refusal
// holding `expected`. A drawing of a large picture (`largePictureBytes` > 0) does legitimate work and is
// measured against filling that picture in the same child; a small drawing as cheap work, whose second is
// stretched by how slow this machine is; a refusal on its own.
inline testkit::CallCost measureRow(std::string_view row, std::string_view entry, std::size_t documentBytes,
                                    std::string_view expected, std::uint64_t largePictureBytes,
                                    const std::function<std::string()>& call) {
    const testkit::CallLimits limits;
    const bool drawsLarge = expected == "image" && largePictureBytes > 0;
    const testkit::CallCost cost =
        drawsLarge ? testkit::measureCallAgainst(
                         {}, [&] { testkit::fillPicture(largePictureBytes); }, call, limits)
        : expected == "image" ? testkit::measureCheapWork({}, call, limits)
                              : testkit::measureCall({}, call, limits);
    std::printf("[cost] %-58.*s | %-16.*s | %7zu bytes | %s | cpu %6.2f s (%5.1f x) | +%4.0f MB | child "
                "%5.1f s | %s\n",
                int(row.size()), row.data(), int(entry.size()), entry.data(), documentBytes,
                cost.returned ? "returned" : cost.ending.c_str(), cost.cpuSeconds,
                drawsLarge && cost.againstYardstick ? cost.relativeCpu() : 0.0,
                double(cost.residentGrowth) / (1 << 20), cost.wallSeconds,
                cost.answer.substr(0, 100).c_str());
    EXPECT_TRUE(cost.returned) << cost.ending;
    if (!cost.returned)
        return cost;
    if (expected == "image") {
        EXPECT_TRUE(cost.answer.starts_with("image")) << cost.answer;
    } else {
        EXPECT_TRUE(cost.answer.starts_with("undecodable")) << cost.answer;
        EXPECT_NE(cost.answer.find(expected), std::string::npos) << cost.answer;
    }
    return cost;
}

} // namespace svgrowcost
