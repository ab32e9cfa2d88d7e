#pragma once

#include <core/Expected.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace gfx {
class Image;
}

namespace aiservices {

// Upload files should stay below this size (a file of exactly this size is too large).
inline constexpr std::size_t kUploadSizeLimit = 1'048'576;

// The palette quantiser: PNG data and a maximum quality in, a palette PNG or why there is none out.
using PngQuantizer = std::function<core::Expected<std::vector<std::uint8_t>>(
    std::span<const std::uint8_t> png, int maximumQuality)>;

// The upload file of a photo, below kUploadSizeLimit where the encoders allow. A photo with alpha goes
// up as its PNG, when that is small enough, else as the first quantised PNG that is (maximum qualities
// 100, 90, 80, 70, 60), else as its PNG all the same. An opaque photo goes up as JPEG from quality 0.8,
// shrinking the quality by 0.9 for at most 5 encodings; the last one is kept even when too large.
// An error "encoding-failed" (or the JPEG encoder's own) saying which encoding failed when nothing could
// be encoded. `quantize` is quantizePNG unless a test gives another. Any thread.
core::Expected<std::vector<std::uint8_t>> makeUploadImageData(const gfx::Image& image,
                                                              const PngQuantizer& quantize = {});

} // namespace aiservices
