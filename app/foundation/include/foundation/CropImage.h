#pragma once

#include <gfx/Image.h>
#include <gfx/Rect.h>

#include <memory>
#include <optional>

namespace foundation {

// A picture cut from a larger one that remembers where it came from: the editor counts a background of
// this kind as a cropped one. Both fields stay empty unless the crop screen fills them.
class CropImage : public gfx::Image {
public:
    // The pixels, scale and orientation of `image`.
    explicit CropImage(const gfx::Image& image) : gfx::Image(image) {}

    // The bitmap the crop was taken from.
    std::shared_ptr<const gfx::Image> orignalImage;
    // The rectangle cut, in that bitmap's pixels.
    std::optional<gfx::Rect> cropRect;
};

} // namespace foundation
