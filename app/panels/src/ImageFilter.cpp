#include <panels/ImageFilter.h>

#include <panels/AdjustFilter.h>
#include <panels/CustomFilter.h>

#include <core/Logger.h>
#include <gfx/ColorLookup.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <mutex>

namespace panels {

namespace {

// Lookup tables are the 512 × 512 square of 8 × 8 tiles of 64 × 64 (a 64-step colour cube).
constexpr int kLookupTableSide = 512;

// The table in `file`, read as opaque (its alpha bytes ignored, the colours kept as stored); none, logged,
// when it cannot be read or is not the 512 × 512 square.
std::shared_ptr<gfx::Image> loadLookupTable(const core::URL& url) {
    if (!url.isFileURL()) {
        core::Logger::error("a lookup table must be a file URL; the table is skipped");
        return nullptr;
    }
    auto decoded = gfx::ImageDecoder::decodeFile(url.path());
    if (!decoded) {
        core::Logger::error("the lookup table " + url.path() + " cannot be read (" + decoded.error().message +
                            "); the table is skipped");
        return nullptr;
    }
    const auto& table = decoded.value();
    if (table->pixelWidth() != kLookupTableSide || table->pixelHeight() != kLookupTableSide) {
        core::Logger::error("the lookup table " + url.path() + " is " + std::to_string(table->pixelWidth()) +
                            " × " + std::to_string(table->pixelHeight()) +
                            " pixels, not 512 × 512; the table is skipped");
        return nullptr;
    }
    // Straight RGBA keeps the colours of transparent entries, which the opaque copy then shows.
    auto straight =
        table->format() == gfx::Image::Format::RGBA8 ? table : table->converted(gfx::Image::Format::RGBA8);
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, kLookupTableSide, kLookupTableSide,
                                  straight->pixels(), 0, true);
}

// The stages rendered on the CPU, each a fresh filter value per call.
class BuiltInStages final : public ImageFilterStages {
public:
    std::shared_ptr<gfx::Image> customFilterOutput(std::string_view name, double intensity,
                                                   const gfx::Image& image) override {
        return CustomFilter{std::string(name), intensity}.outputImage(image);
    }
    std::shared_ptr<gfx::Image> lookupFilterOutput(const core::URL& tableURL, double intensity,
                                                   const gfx::Image& image) override {
        if (!(intensity > 0))
            return nullptr;
        auto table = loadLookupTable(tableURL);
        if (!table)
            return nullptr;
        return gfx::ColorLookup::apply(image, *table, std::min(intensity, 1.0));
    }
    std::shared_ptr<gfx::Image> adjustFilterOutput(const AdjustParams& adjust,
                                                   const gfx::Image& image) override {
        return AdjustFilter{adjust}.outputImage(image);
    }
};

std::mutex stagesMutex;
std::shared_ptr<ImageFilterStages> installedStages;

std::shared_ptr<ImageFilterStages> stages() {
    std::lock_guard lock(stagesMutex);
    if (!installedStages)
        installedStages = std::make_shared<BuiltInStages>();
    return installedStages;
}

} // namespace

std::shared_ptr<gfx::Image> ImageFilter::convert(const std::shared_ptr<gfx::Image>& image) {
    if (!image)
        return nullptr;
    auto drawable = image->format() == gfx::Image::Format::BGRA8Premultiplied
                        ? image
                        : image->converted(gfx::Image::Format::BGRA8Premultiplied);
    if (!drawable)
        return nullptr;
    if (drawable->scale() == 1 && drawable->orientation() == gfx::Image::Orientation::Up)
        return drawable;
    return drawable->withScale(1, gfx::Image::Orientation::Up);
}

std::shared_ptr<gfx::Image> ImageFilter::customFilterOutput(std::string_view name, double intensity,
                                                            const gfx::Image& image) {
    return stages()->customFilterOutput(name, intensity, image);
}

std::shared_ptr<gfx::Image> ImageFilter::lookupFilterOutput(const core::URL& tableURL, double intensity,
                                                            const gfx::Image& image) {
    return stages()->lookupFilterOutput(tableURL, intensity, image);
}

std::shared_ptr<gfx::Image> ImageFilter::adjustFilterOutput(const AdjustParams& adjust,
                                                            const gfx::Image& image) {
    return stages()->adjustFilterOutput(adjust, image);
}

void ImageFilter::setStages(std::shared_ptr<ImageFilterStages> stages) {
    std::lock_guard lock(stagesMutex);
    installedStages = std::move(stages);
}

} // namespace panels
