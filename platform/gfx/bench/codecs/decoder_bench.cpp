#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include "../tests/support/TextChunkPng.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace gfx;

namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream file(std::filesystem::path(GFX_TEST_FIXTURES) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// How long refusing a hostile file takes: each names a huge allocation it has no data for.
void BM_RefuseHostileFile(benchmark::State& state) {
    static const char* const files[] = {"text-chunk-claims-2gib.png", "lzw-data-missing-7999x7999.gif",
                                        "vp8l-chunk-beyond-file-7999x7999.webp", "width-1e20.svg"};
    const auto data = fixture(files[state.range(0)]);
    state.SetLabel(files[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageDecoder::decode(data));
}
BENCHMARK(BM_RefuseHostileFile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The 2 MB PNG of 250 zTXt chunks that each inflate to just under 8 MiB: a pixel decode, a thumbnail
// (decode at a target size), the metadata read, and the metadata read of the same file with texts of
// 'a' instead of zero bytes (kept whole, not cut at a NUL). Target: each under 100 ms of CPU. `first_cpu_ms`
// is the CPU time of the case's first iteration in this process: run a case alone (--benchmark_filter) for
// the first decode of a fresh process.
void BM_CompressedTextBomb(benchmark::State& state) {
    static const auto zeros = pngfixtures::pngWith(pngfixtures::ztxtBomb());
    static const auto letters = pngfixtures::pngWith(pngfixtures::ztxtBomb('a'));
    static const char* const kinds[] = {"decode", "thumbnail", "metadata", "metadata, texts of 'a'"};
    const auto& data = state.range(0) == 3 ? letters : zeros;
    state.SetLabel(kinds[state.range(0)]);
    ImageDecoder::Options thumbnail;
    thumbnail.targetPixelSize = Size{64, 64};
    static std::map<std::int64_t, double> firsts;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(ImageDecoder::decode(data));
            break;
        case 1:
            benchmark::DoNotOptimize(ImageDecoder::decode(data, thumbnail));
            break;
        default:
            benchmark::DoNotOptimize(ImageDecoder::readMetadata(data));
            break;
        }
        firsts.try_emplace(state.range(0), 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    state.counters["first_cpu_ms"] = firsts[state.range(0)];
}
BENCHMARK(BM_CompressedTextBomb)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
