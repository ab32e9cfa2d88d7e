// What the most each decode budget admits costs, in absolute figures: the CPU time and the resident growth
// of one decode (or metadata read) of the largest file a budget lets through, beside the budgets' target
// of a second of CPU and 256 MiB. The hostile-input tests hold these rows to yardsticks measured in the same
// run; the absolute figures are checked here, on a quiet machine.
//
// Each iteration is one call in a child process of its own (testkit::measureCall), so that every call
// starts from the same memory; the iteration's time is the call's CPU time (user + system, every thread).
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "ExifDirectories.h"

#include "../tests/support/HostilePictures.h"
#include "../tests/support/ReferenceDecode.h"
#include "../tests/support/TextChunkPng.h"

#include <testkit/CallCost.h>
#include <testkit/HostileExif.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using namespace gfx;
using hostile::Bytes;

namespace {

constexpr double kTargetCpuSeconds = 1.0;
constexpr double kTargetResidentMiB = 256.0;

// The side of a square picture at the default pixel limit (8000 x 8000).
constexpr int kLimitSide = 8000;

// A photo-like RGBA picture: gradients with a little noise in every channel.
std::shared_ptr<Image> photo(int width, int height) {
    Bytes pixels(std::size_t(width) * std::size_t(height) * 4);
    std::uint32_t seed = 4242;
    std::uint8_t* p = pixels.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 4) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            p[0] = std::uint8_t(x * 200 / width + noise);
            p[1] = std::uint8_t(y * 200 / height + noise);
            p[2] = std::uint8_t((x + y) * 100 / (width + height) + 60 + noise);
            p[3] = 255;
        }
    return Image::fromBuffer(Image::Format::RGBA8, width, height, std::move(pixels), true);
}

Bytes encoded(std::optional<Bytes> file) {
    if (!file)
        throw std::runtime_error("the fixture did not encode");
    return std::move(*file);
}

// The largest GIF frame that decodes: the GIF's share of the pixel limit (half of it), of incompressible
// indices.
const Bytes& largestGif() {
    static const Bytes file = hostile::gif(5656, 5657, {{0, 0, 5656, 5657, true}});
    return file;
}

const Bytes& webpAtTheLimit() {
    static const Bytes file = encoded(ImageEncoder::webp(*photo(kLimitSide, kLimitSide), 0.9));
    return file;
}

const Bytes& pngAtTheLimit() {
    static const Bytes file = encoded(ImageEncoder::png(*photo(kLimitSide, kLimitSide)));
    return file;
}

const Bytes& jpegAtTheLimit() {
    static const Bytes file = encoded(ImageEncoder::jpeg(*photo(kLimitSide, kLimitSide), 0.9));
    return file;
}

// A JPEG whose EXIF block holds as many entries as the walk reads.
const Bytes& exifAtTheEntryBudget() {
    static const Bytes file = [] {
        using namespace testkit::exif;
        Bytes tiff = tiffHeader();
        appendDirectory(
            tiff, std::vector<Entry>(codec::ExifDirectories::kEntryBudget, Entry{0x9999, kShort, 1, 1}));
        return jpegWithExif(encoded(ImageEncoder::jpeg(*photo(64, 48), 0.8)), tiff);
    }();
    return file;
}

// 250 zTXt chunks that each inflate to just under 8 MiB: the text budget is spent on them. Texts of zero
// bytes end at once; texts of letters are kept whole, as far as the budget goes.
const Bytes& pngTextAtTheBudget() {
    static const Bytes file = pngfixtures::pngWith(pngfixtures::ztxtBomb());
    return file;
}
const Bytes& pngLettersAtTheBudget() {
    static const Bytes file = pngfixtures::pngWith(pngfixtures::ztxtBomb('a'));
    return file;
}

std::string decoded(std::span<const std::uint8_t> data) {
    auto image = ImageDecoder::decode(data);
    if (!image)
        return image.error().code;
    return std::to_string((*image)->pixelWidth()) + "x" + std::to_string((*image)->pixelHeight());
}

std::string metadataRead(std::span<const std::uint8_t> data) {
    auto metadata = ImageDecoder::readMetadata(data);
    return metadata ? "read" : metadata.error().code;
}

struct Case {
    const char* label;
    const Bytes& (*file)();
    std::string (*call)(std::span<const std::uint8_t>);
    // The format library's own decode of the same file, reported as a ratio beside the absolute figure.
    void (*reference)(std::span<const std::uint8_t>);
};

const Case kCases[] = {
    {"GIF 5656x5657 of noise, the GIF share of the pixel limit", largestGif, decoded,
     [](std::span<const std::uint8_t> file) { reference::decodeGif(file); }},
    {"WebP 8000x8000 photo, quality 0.9", webpAtTheLimit, decoded, nullptr},
    {"PNG 8000x8000 RGBA photo", pngAtTheLimit, decoded, nullptr},
    {"baseline JPEG 8000x8000 colour photo, quality 0.9", jpegAtTheLimit, decoded,
     [](std::span<const std::uint8_t> file) { reference::decodeJpeg(file); }},
    {"metadata: EXIF of 4096 entries (the entry budget)", exifAtTheEntryBudget, metadataRead, nullptr},
    {"metadata: PNG texts of zero bytes filling the 16 MiB text budget", pngTextAtTheBudget, metadataRead,
     nullptr},
    {"metadata: PNG texts of letters filling the 16 MiB text budget", pngLettersAtTheBudget, metadataRead,
     nullptr},
};

} // namespace

// The most each budget admits. Counters: `cpu_s` the median call's CPU time (also the reported time),
// `first_cpu_s` the first call's, `peak_MiB` the largest resident growth of a call, `target_cpu_s` and
// `target_MiB` the budgets' target, and `library_ratio` the call's CPU time over its format library's own
// decode of the same file in the same child (where one is given).
void BM_MostABudgetAdmits(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const Bytes& file = c.file();
    state.SetLabel(c.label);
    std::vector<double> cpu;
    double peak = 0;
    double ratio = 0;
    std::string answer;
    for (auto _ : state) {
        std::function<void()> yardstick;
        if (c.reference)
            yardstick = [&] { c.reference(file); };
        const testkit::CallCost cost =
            testkit::measureCallAgainst({}, yardstick, [&] { return c.call(file); });
        if (!cost.returned) {
            state.SkipWithError(("the call did not return: " + cost.ending).c_str());
            return;
        }
        answer = cost.answer;
        cpu.push_back(cost.cpuSeconds);
        peak = std::max(peak, double(cost.residentGrowth) / (1 << 20));
        if (c.reference)
            ratio = std::max(ratio, cost.relativeCpu());
        state.SetIterationTime(cost.cpuSeconds);
    }
    const double first = cpu.front();
    std::ranges::sort(cpu);
    state.counters["cpu_s"] = cpu[cpu.size() / 2];
    state.counters["first_cpu_s"] = first;
    state.counters["peak_MiB"] = peak;
    state.counters["target_cpu_s"] = kTargetCpuSeconds;
    state.counters["target_MiB"] = kTargetResidentMiB;
    if (c.reference)
        state.counters["library_ratio"] = ratio;
    state.SetLabel(std::string(c.label) + ": " + answer);
}
BENCHMARK(BM_MostABudgetAdmits)
    ->DenseRange(0, int(std::size(kCases)) - 1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
