#pragma once

#include <memory>

namespace gfx {

class Image;

// Gaussian blur of an image's pixels. `radius` is the standard deviation in pixels; edges repeat
// the border pixels, so the size stays and a constant image stays constant. Colour images are
// blurred premultiplied (the result is premultiplied BGRA); Gray8 and A8 stay one channel.
// Work is split over threads.
class GaussianBlur {
public:
    static std::shared_ptr<Image> apply(const Image& input, double radius);
};

} // namespace gfx
