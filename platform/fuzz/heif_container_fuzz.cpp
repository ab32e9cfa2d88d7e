// The HEIF container's reader, which the app runs over every HEIC and AVIF photo of the library (the header
// probe) and before every decode, and the worker before libheif sees a file: whatever the boxes say, the
// reading stays inside the file and its budgets, a picture it plans is within the pixel limit, and the
// probe of the same bytes agrees with it.
#include "PlatformFuzz.h"

#include "HeifContainer.h"
#include "HeifPlan.h"

#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using gfx::codec::HeifContainer;

constexpr std::uint64_t kLimit = 1 << 20;

const fs::path& probeFile() {
    static const fs::path file =
        fs::temp_directory_path() / ("corvane-fuzz-heif-" + std::to_string(::getpid()));
    return file;
}

bool within(const HeifContainer::Geometry& geometry, std::uint64_t storedWidth, std::uint64_t storedHeight) {
    // Every displayed corner maps inside the stored picture.
    for (const std::int64_t x : {std::int64_t(0), std::int64_t(geometry.width) - 1})
        for (const std::int64_t y : {std::int64_t(0), std::int64_t(geometry.height) - 1}) {
            const std::int64_t sx = geometry.x0 + geometry.xx * x + geometry.xy * y;
            const std::int64_t sy = geometry.y0 + geometry.yx * x + geometry.yy * y;
            if (sx < 0 || sy < 0 || std::uint64_t(sx) >= storedWidth || std::uint64_t(sy) >= storedHeight)
                return false;
        }
    return true;
}

} // namespace

int fuzz_heif_container(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    HeifContainer::Refusal refusal;
    const auto container = HeifContainer::read(bytes, kLimit, &refusal);
    if (container) {
        const auto& primary = container->primary();
        if (primary.displayed.width == 0 || primary.displayed.height == 0 ||
            std::uint64_t(primary.storedWidth) * primary.storedHeight > kLimit ||
            !within(primary.displayed, primary.storedWidth, primary.storedHeight))
            abort(); // a picture read is real, within the limit, and shown from inside itself
        for (const auto id : container->thumbnails()) {
            const auto& thumbnail = container->item(id);
            if (id == primary.id ||
                !within(thumbnail.displayed, thumbnail.storedWidth, thumbnail.storedHeight))
                abort();
        }
        for (const std::uint32_t side : {0u, 16u, 256u}) {
            const std::uint32_t width = std::min(side, primary.displayed.width);
            const std::uint32_t height = std::min(side, primary.displayed.height);
            const auto plan = gfx::codec::planHeif(*container, {kLimit, width, height}, nullptr);
            if (!plan || plan->pictureBytes() > kLimit * 4)
                abort(); // the primary was checked as read: a plan of it holds
            // A thumbnail of at least half the sides asked comes out at its own size, to be scaled up;
            // anything else at the size asked.
            const bool scaledUp =
                plan->item != primary.id && (plan->itemWidth < width || plan->itemHeight < height);
            if (side && scaledUp &&
                (plan->width != plan->itemWidth || plan->height != plan->itemHeight ||
                 2 * plan->width < width || 2 * plan->height < height))
                abort();
            if (side && !scaledUp && (plan->width != width || plan->height != height))
                abort(); // it comes out at the size asked
            if (plan->itemWidth < plan->width || plan->itemHeight < plan->height)
                abort(); // from a picture at least as large
        }
    }
    // The header probe reads the same boxes from a file, at the default limit.
    {
        std::ofstream out(probeFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            abort();
    }
    const auto probe = gfx::ImageDecoder::probeFile(probeFile());
    const bool heif = probe && (probe.value().type == gfx::ImageDecoder::Type::Heic ||
                                probe.value().type == gfx::ImageDecoder::Type::Avif);
    if (container && !heif)
        abort(); // what the reader reads within the small limit, the probe lists
    if (heif && container &&
        (probe.value().pixelSize.width != container->primary().displayed.width ||
         probe.value().pixelSize.height != container->primary().displayed.height))
        abort();
    std::error_code ignored;
    fs::remove(probeFile(), ignored);
    return 0;
}
