// The JPEG scan budget against libjpeg-turbo itself: the costliest files the budget admits, each decoded
// beside libjpeg's own decode of a standard progressive 64-MP colour photo (8000 × 8000, 4:2:0, libjpeg's
// standard progression) in the same iteration, and the ratio of their CPU times.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

// GCC 12 at -O3 sees the support header's byte appends as out of bounds (a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include "../tests/support/ProgressivePhotos.h"
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfx::hostile;

namespace {

// The budget as ImageDecoder.h states it.
constexpr std::uint64_t kBudget = std::uint64_t(1200) << 20;
constexpr std::uint64_t kScanStart = 131072;
constexpr std::uint64_t kPictureBlock = 256;
constexpr std::uint64_t kDcBlock = 41;
constexpr std::uint64_t kFullBandBlock = 103;

// How many scans of `each` a block (after a first DC scan) fit in the budget over `blocks` blocks of
// picture, `scanBlocks` of them in each scan.
int mostScans(std::uint64_t pictureBlocks, std::uint64_t firstScanBlocks, std::uint64_t scanBlocks,
              std::uint64_t each) {
    const std::uint64_t fixed = pictureBlocks * kPictureBlock + firstScanBlocks * kDcBlock + kScanStart;
    return 1 + int((kBudget - fixed) / (scanBlocks * each + kScanStart));
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

const Bytes& standardColour() {
    static const Bytes jpeg = progressivePhoto(8000, 8000, 3, Progression::Standard);
    return jpeg;
}

struct Case {
    const char* name;
    std::function<Bytes()> make;
    std::optional<Size> target;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"standard colour 8000x8000 (ours)", [] { return standardColour(); }, std::nullopt},
        {"standard grey 8000x8000", [] { return progressivePhoto(8000, 8000, 1, Progression::Standard); },
         std::nullopt},
        {"every component refined colour 8000x8000",
         [] { return progressivePhoto(8000, 8000, 3, Progression::EveryComponentRefined); }, std::nullopt},
        {"grey 8000x8000, DC runs, most admitted",
         [] {
             return jpegOfRuns(8000, 8000, JpegRun::Dc,
                               mostScans(1'000'000, 1'000'000, 1'000'000, kDcBlock) - 1);
         },
         std::nullopt},
        {"grey 8000x8000, refinement runs, most admitted",
         [] {
             return jpegOfRuns(8000, 8000, JpegRun::Refinement,
                               mostScans(1'000'000, 1'000'000, 1'000'000, kFullBandBlock) - 1);
         },
         std::nullopt},
        {"grey 8000x8000, refinement runs, most admitted, 512 target",
         [] {
             return jpegOfRuns(8000, 8000, JpegRun::Refinement,
                               mostScans(1'000'000, 1'000'000, 1'000'000, kFullBandBlock) - 1);
         },
         Size{512, 512}},
        {"grey 8000x8000, AC scans without data, most admitted",
         [] {
             return jpegWithoutData(8000, 8000, 1, true,
                                    mostScans(1'000'000, 1'000'000, 1'000'000, kFullBandBlock), true);
         },
         std::nullopt},
        {"colour 4:4:4 5600x5600, AC scans without data, most admitted",
         [] {
             return jpegWithoutData(5600, 5600, 3, true,
                                    mostScans(3 * 490'000, 3 * 490'000, 490'000, kFullBandBlock), true);
         },
         std::nullopt},
        {"grey 64x64, AC scans without data, most admitted",
         [] { return jpegWithoutData(64, 64, 1, true, mostScans(64, 64, 64, kFullBandBlock), true); },
         std::nullopt},
    };
    return all;
}

// Each iteration: libjpeg's decode of the standard colour photo, then the case's decode by ImageDecoder.
void BM_AgainstLibjpegStandard64MP(benchmark::State& state) {
    const Case& c = cases()[std::size_t(state.range(0))];
    const Bytes data = c.make();
    const Bytes& yardstick = standardColour();
    ImageDecoder::Options options;
    options.targetPixelSize = c.target;
    double libjpeg = 0, ours = 0, firstRatio = 0;
    std::string answer;
    for (auto _ : state) {
        double start = threadCpuSeconds();
        benchmark::DoNotOptimize(libjpegDecode(yardstick));
        const double yard = threadCpuSeconds() - start;
        start = threadCpuSeconds();
        auto image = ImageDecoder::decode(data, options);
        const double decode = threadCpuSeconds() - start;
        answer = image
                     ? std::to_string((*image)->pixelWidth()) + "x" + std::to_string((*image)->pixelHeight())
                     : image.error().code;
        if (libjpeg == 0)
            firstRatio = decode / yard;
        libjpeg += yard;
        ours += decode;
    }
    state.SetLabel(std::string(c.name) + ": " + answer + ", " + std::to_string(data.size() / 1000) + " KB");
    state.counters["libjpeg_cpu_s"] = libjpeg / double(state.iterations());
    state.counters["decode_cpu_s"] = ours / double(state.iterations());
    state.counters["ratio"] = ours / libjpeg;
    state.counters["first_ratio"] = firstRatio;
}
BENCHMARK(BM_AgainstLibjpegStandard64MP)
    ->DenseRange(0, 8)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
