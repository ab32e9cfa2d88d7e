/*
 * Encodes an image for upload, aiming below kUploadSizeLimit. Opaque images become JPEG; those
 * with alpha become PNG, which keeps transparency, and a large PNG is tried again with palettes of
 * falling quality.
 */
#include <aiservices/UploadImageData.h>

#include <aiservices/QuantizePNG.h>

#include <foundation/ImageUtilities.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <array>

namespace aiservices {

namespace {

// Ordered from best to worst, so the first version that fits loses the least.
constexpr std::array kQualities{100, 90, 80, 70, 60};
constexpr int kJpegTries = 5;
constexpr double kJpegQuality = 0.8;

} // namespace

core::Expected<std::vector<std::uint8_t>> makeUploadImageData(const gfx::Image& image,
                                                              const PngQuantizer& quantize) {
    if (!image.hasAlpha()) {
        auto jpeg =
            foundation::ImageUtilities::compressedJPEG(image, kUploadSizeLimit, kJpegTries, kJpegQuality);
        if (jpeg && jpeg->empty())
            return core::failure("encoding-failed", "the JPEG encoder wrote nothing");
        return jpeg;
    }
    auto png = gfx::ImageEncoder::png(image);
    if (!png || png->empty())
        return core::failure("encoding-failed", "the image could not be encoded as PNG");
    if (png->size() < kUploadSizeLimit)
        return std::move(*png);
    for (int quality : kQualities) {
        // Each try starts from the full PNG, so losses do not add up.
        auto quantized = quantize ? quantize(*png, quality) : quantizePNG(*png, quality);
        // A palette that cannot be made at this quality leaves the next, lower one to try.
        if (quantized && !quantized->empty() && quantized->size() < kUploadSizeLimit)
            return std::move(*quantized);
    }
    // No palette version fits, so the full PNG goes out although it reaches the limit.
    return std::move(*png);
}

} // namespace aiservices
