#pragma once

#include <gfx/Forward.h>

#include <memory>
#include <vector>

namespace cutout {

// The cutout and editor image passes: erosion with a round probe (the smooth tool), un-premultiplying
// (the auto tool's preparation) and a Gaussian blur (layer shadows). CPU code; each call blocks its
// caller until done and answers none (logged) rather than failing. One process-wide instance; calls
// share no state, so any thread may use it.
class MetalHandler {
public:
    static MetalHandler& shared();

    // Each channel of the stored pixels (premultiplied) becomes the minimum over the cells of the
    // probe of erosionProbe(size) whose value is 0, the probe's middle cell on the pixel; pixels
    // outside the image count as 0, and a pixel with no such cell becomes 255. Answers the very image
    // given when size ≤ 0; none without an image. The result has scale 1.
    std::shared_ptr<const gfx::Image> erode(std::shared_ptr<const gfx::Image> image, int size) const;

    // Colour divided back out by alpha and made opaque where alpha > 0; fully transparent where alpha
    // is 0. Only images whose alpha is premultiplied; any other image, or none, gives none.
    std::shared_ptr<gfx::Image> unpremultiply(const std::shared_ptr<const gfx::Image>& image) const;

    // Gaussian blur with sigma max(blurRadiusInPixels, 0); none without an image.
    std::shared_ptr<gfx::Image> blurImage(const std::shared_ptr<const gfx::Image>& image,
                                          double blurRadiusInPixels) const;

    // n × n values row by row, n = size with its lowest bit set: 0 where the distance from (row,
    // column) to (n / 2, n / 2) (a real centre) is less than size / 2 in whole numbers, else 1.
    static std::vector<float> erosionProbe(int size);

private:
    MetalHandler() = default;
};

} // namespace cutout
