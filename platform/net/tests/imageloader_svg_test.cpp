// The network image loader's SVG path: only a load that names an SVG picture (a shape icon) draws one,
// and then only what the SVG checks let through. Each decode from the disk cache is measured in a child
// process under a 1 GiB address-space limit, as the decoders' own hostile-input rows are.
#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <gfx/Image.h>

#include <testkit/CallCost.h>
#include <testkit/MemoryBound.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using net::ImageLoader;

constexpr double kMaxCpuSeconds = 1.0;
constexpr std::uint64_t kMaxResidentGrowth = 256ull << 20;
constexpr const char* kAddress = "https://resources.example/shape/more/star.svg";
constexpr const char* kCacheKey = "/shape/more/star.svg";

std::string svgDocument(const std::string& body, const std::string& prolog = {}) {
    return prolog +
           R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" )"
           R"(height="64">)" +
           body + "</svg>";
}

// 80 KB: one 20 KB entity used 20,000 times (the leading comment names the root where a look for SVG
// sees it).
std::string entityExpansion() {
    std::string references;
    for (int i = 0; i < 20'000; ++i)
        references += "&e;";
    return svgDocument("<text y=\"20\">" + references + "</text>",
                       "<!-- <svg> --><!DOCTYPE svg [<!ENTITY e \"" + std::string(20'000, 'x') + "\">]>");
}

// Each level's group draws the one below twice: 2^levels rectangles.
std::string useFanOut(int levels) {
    std::string defs = R"(<rect id="u0" width="1" height="1"/>)";
    for (int i = 1; i <= levels; ++i) {
        const std::string below = "<use xlink:href=\"#u" + std::to_string(i - 1) + "\"/>";
        defs += "<g id=\"u" + std::to_string(i) + "\">" + below + below + "</g>";
    }
    return svgDocument("<defs>" + defs + "</defs><use xlink:href=\"#u" + std::to_string(levels) + "\"/>");
}

TEST(ImageLoaderSvg, OnlyShapeIconsDrawSvgAndWithinTheChecks) {
    struct Row {
        const char* name;
        std::string document;
        bool allowSvg;
        const char* answer;
    };
    const Row rows[] = {
        {"a shape icon", svgDocument(R"(<circle cx="32" cy="32" r="30"/>)"), true, "image 100x100"},
        {"an SVG picture where none is expected", svgDocument(R"(<circle cx="32" cy="32" r="30"/>)"), false,
         "none"},
        {"a shape icon with a 20 KB entity used 20,000 times", entityExpansion(), true, "none"},
        {"a shape icon with a <use> fan-out of 2^29", useFanOut(29), true, "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testkit::TemporaryFolder folder;
        ImageLoader::LoadOptions options;
        options.maxPixelSize = 100;
        options.cacheKey = kCacheKey;
        options.allowSvg = row.allowSvg;
        // Made in the child, which has none of this program's threads.
        std::unique_ptr<net::HttpClient> client;
        std::unique_ptr<ImageLoader> loader;
        const testkit::CallCost cost = testkit::measureCall(
            [&] {
                client = std::make_unique<net::HttpClient>();
                ImageLoader::Configuration configuration;
                configuration.diskCacheFolder = folder.path() / "Images";
                loader = std::make_unique<ImageLoader>(configuration, *client);
                loader->diskCache().store(kCacheKey, row.document);
                loader->diskCache().waitForPendingWrites();
            },
            [&] {
                const auto image = loader->cachedImage(kAddress, options);
                return image ? "image " + std::to_string(image->pixelWidth()) + "x" +
                                   std::to_string(image->pixelHeight())
                             : std::string("none");
            });
        std::printf("[cost] %-52s | %zu bytes | %s | cpu %.2f s | +%.0f MB | child %.1f s | %s\n", row.name,
                    row.document.size(), cost.returned ? "returned" : cost.ending.c_str(), cost.cpuSeconds,
                    double(cost.residentGrowth) / (1 << 20), cost.wallSeconds, cost.answer.c_str());
        EXPECT_TRUE(cost.returned) << cost.ending;
        if (!cost.returned)
            continue;
        EXPECT_EQ(cost.answer, row.answer);
        if (testkit::callLimitsApply()) {
            EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
        }
        EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kMaxResidentGrowth));
    }
}

} // namespace
