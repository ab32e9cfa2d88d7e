#pragma once

#include <memory>

namespace gfx {

class Image;

// Exposure change by `ev` stops: colours are converted from sRGB to linear light, multiplied by
// 2^ev, clamped and converted back; alpha is kept. Straight RGBA8 result.
class ExposureAdjust {
public:
    static std::shared_ptr<Image> apply(const Image& input, double ev);
};

} // namespace gfx
