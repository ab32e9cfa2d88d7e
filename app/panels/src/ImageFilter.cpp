/*
 * Serves three kinds of filter request (by name, by lookup table and by adjustment values) through
 * one process-wide stages object, and brings images into a single pixel layout. The stages pointer
 * is guarded by a mutex and can be replaced with setStages; when none is installed, the next
 * request creates the CPU version. The lock is held only while the pointer is fetched, so renders
 * run outside it and may overlap on several threads.
 */
#include <panels/ImageFilter.h>

#include <panels/AdjustFilter.h>
#include <panels/CustomFilter.h>

#include "LookupTables.h"

#include <core/Logger.h>
#include <gfx/ColorLookup.h>
#include <gfx/Image.h>

#include <algorithm>
#include <mutex>

namespace panels {

namespace {

// The stages rendered on the CPU, each a fresh filter value per call.
class BuiltInStages final : public ImageFilterStages {
public:
    std::shared_ptr<gfx::Image> customFilterOutput(std::string_view name, double intensity,
                                                   const gfx::Image& image) override {
        return CustomFilter{std::string(name), intensity}.outputImage(image);
    }
    std::shared_ptr<gfx::Image> lookupFilterOutput(const core::URL& tableURL, double intensity,
                                                   const gfx::Image& image) override {
        // Written as a negated comparison so that NaN is refused together with zero and negative
        // values.
        if (!(intensity > 0))
            return nullptr;
        auto table = LookupTables::load(tableURL);
        if (!table)
            return nullptr;
        // Only the upper end still needs a limit after the check above: 1.5 becomes 1, 0.4 stays
        // as it is.
        return gfx::ColorLookup::apply(image, *table, std::min(intensity, 1.0));
    }
    std::shared_ptr<gfx::Image> adjustFilterOutput(const AdjustParams& adjust,
                                                   const gfx::Image& image) override {
        return AdjustFilter{adjust}.outputImage(image);
    }
};

std::mutex stagesMutex;
std::shared_ptr<ImageFilterStages> installedStages;

// Returns a copy of the pointer, which keeps the object alive for a render in progress when
// setStages swaps it.
std::shared_ptr<ImageFilterStages> stages() {
    std::lock_guard lock(stagesMutex);
    if (!installedStages)
        installedStages = std::make_shared<BuiltInStages>();
    return installedStages;
}

} // namespace

// Gives BGRA8 premultiplied pixels at scale 1, upright. An image that already fits is returned
// itself, so the result may be shared with the caller's input.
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

// Passing null brings the built-in stages back on the next request.
void ImageFilter::setStages(std::shared_ptr<ImageFilterStages> stages) {
    std::lock_guard lock(stagesMutex);
    installedStages = std::move(stages);
}

} // namespace panels
