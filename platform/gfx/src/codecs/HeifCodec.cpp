#include "Codecs.h"
#include "HeifContainer.h"
#include "HeifPlan.h"
#include "HeifWorker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace gfx::codec {

namespace {

// Notes why the container was refused, as the other decoders note theirs.
std::shared_ptr<Image> refused(const ImageDecoder::Options& options, const HeifContainer::Refusal& refusal) {
    switch (refusal.failure) {
    case HeifContainer::Failure::TooLarge:
        noteRefused(options, refusal.width, refusal.height);
        break;
    case HeifContainer::Failure::Truncated:
        noteTruncated(options);
        [[fallthrough]];
    case HeifContainer::Failure::Undecodable:
        if (options.report)
            options.report->refusal = refusal.why;
        break;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<Image> decodeHeif(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata) {
    HeifContainer::Refusal refusal;
    const auto container = HeifContainer::read(data, options.maxPixelCount, &refusal);
    if (!container)
        return refused(options, refusal);
    // The size the caller asks for, which the worker shrinks the picture to, and the side of the box it is
    // shown in: the thumbnail serves them as HeifContainer::itemFor says.
    const auto& primary = container->primary().displayed;
    const double factor = targetFactor(primary.width, primary.height, options);
    HeifRequest request{options.maxPixelCount, 0, 0};
    request.primaryOnly = options.mainPictureOnly;
    if (factor < 1) {
        request.width = std::uint32_t(std::max(1L, std::lround(primary.width * factor)));
        request.height = std::uint32_t(std::max(1L, std::lround(primary.height * factor)));
        if (options.targetPixelSize)
            request.tileSide = std::uint32_t(
                std::lround(std::max(options.targetPixelSize->width, options.targetPixelSize->height)));
    }
    auto plan = planHeif(*container, request, &refusal);
    if (!plan)
        return refused(options, refusal);
    HeifWorker::Result decoded;
    for (;;) {
        if (!allowedSize(options, plan->width, plan->height))
            return nullptr;
        noteAllocation(options, std::uint64_t(plan->width) * plan->height);
        decoded = HeifWorker::decode(data, request, *plan);
        // A thumbnail that does not decode for what it holds: the primary serves instead.
        if (decoded.decoded || !decoded.forItsContent || plan->item == container->primary().id)
            break;
        request.primaryOnly = true;
        plan = planHeif(*container, request, &refusal);
        if (!plan)
            return refused(options, refusal);
    }
    if (!decoded.decoded) {
        if (options.report) {
            options.report->refusal = decoded.refusal;
            options.report->refusedForItsContent = decoded.forItsContent;
        }
        return nullptr;
    }
    auto image = std::move(decoded.image);
    if (metadata)
        *metadata = readHeifMetadata(data).value_or(ImageMetadata{});
    return image;
}

void readHeifExif(Data item, ImageMetadata& metadata) {
    if (item.size() < 4)
        return;
    const std::uint64_t start = 4 + (std::uint64_t(item[0]) << 24 | std::uint64_t(item[1]) << 16 |
                                     std::uint64_t(item[2]) << 8 | item[3]);
    if (start >= item.size())
        return;
    ImageMetadata read;
    readExif(item.subspan(std::size_t(start)), read);
    read.exifOrientation.reset();
    metadata = std::move(read);
}

std::optional<ImageMetadata> readHeifMetadata(Data data) {
    // Any size: the metadata of a picture too large to decode is still read.
    const auto container = HeifContainer::read(data, std::numeric_limits<std::uint64_t>::max(), nullptr);
    if (!container)
        return std::nullopt;
    ImageMetadata metadata;
    if (const auto exif = container->exif())
        readHeifExif(data.subspan(std::size_t(exif->offset), std::size_t(exif->length)), metadata);
    return metadata;
}

} // namespace gfx::codec
