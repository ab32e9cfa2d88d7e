// The photo folder's header probe (run over every photo in the library) and the decode at a target size
// (every thumbnail): whatever the file, no crash, and no allocation past the pixel limit.
#include "PlatformFuzz.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One file per process, rewritten for every input: the probe reads from a path.
const fs::path& probeFile() {
    static const fs::path file =
        fs::temp_directory_path() / ("corvane-fuzz-probe-" + std::to_string(::getpid()));
    return file;
}

} // namespace

int fuzz_image_probe(const uint8_t* data, size_t size) {
    {
        std::ofstream out(probeFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            abort();
    }
    auto probe = gfx::ImageDecoder::probeFile(probeFile());
    if (probe && !(probe.value().pixelSize.width > 0 && probe.value().pixelSize.height > 0))
        abort(); // a probe that succeeds names a real size
    std::error_code ignored;
    fs::remove(probeFile(), ignored);
    return 0;
}

int fuzz_decode_target(const uint8_t* data, size_t size) {
    // The first two bytes choose the thumbnail box (1 to 256 pixels a side), the third the fit.
    if (size < 3)
        return 0;
    gfx::ImageDecoder::Report report;
    gfx::ImageDecoder::Options options;
    options.maxPixelCount = 1 << 20;
    options.targetPixelSize = gfx::Size{double(data[0]) + 1, double(data[1]) + 1};
    options.targetFit = data[2] & 1 ? gfx::ImageDecoder::TargetFit::Fill : gfx::ImageDecoder::TargetFit::Fit;
    options.report = &report;
    const std::span<const std::uint8_t> bytes(data + 3, size - 3);
    auto decoded = gfx::ImageDecoder::decode(bytes, options);
    if (report.peakPixelCount > options.maxPixelCount)
        abort(); // the limit holds for what is allocated
    if (decoded && !decoded.value())
        abort(); // a result that holds a value holds an image
    return 0;
}
