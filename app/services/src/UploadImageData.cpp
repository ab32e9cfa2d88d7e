#include <aiservices/UploadImageData.h>

#include <aiservices/QuantizePNG.h>

#include <foundation/ImageUtilities.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <array>

namespace aiservices {

namespace {

constexpr std::array kQualities{100, 90, 80, 70, 60};
constexpr int kJpegTries = 5;
constexpr double kJpegQuality = 0.8;

} // namespace

std::optional<std::vector<std::uint8_t>> makeUploadImageData(const gfx::Image& image,
                                                             const PngQuantizer& quantize) {
    if (!image.hasAlpha()) {
        auto jpeg =
            foundation::ImageUtilities::compressedJPEG(image, kUploadSizeLimit, kJpegTries, kJpegQuality);
        if (!jpeg.hasValue() || jpeg.value().empty())
            return std::nullopt;
        return std::move(jpeg.value());
    }
    auto png = gfx::ImageEncoder::png(image);
    if (!png || png->empty())
        return std::nullopt;
    if (png->size() < kUploadSizeLimit)
        return png;
    for (int quality : kQualities) {
        auto quantized = quantize ? quantize(*png, quality) : quantizePNG(*png, quality);
        if (quantized && !quantized->empty() && quantized->size() < kUploadSizeLimit)
            return quantized;
    }
    return png;
}

} // namespace aiservices
