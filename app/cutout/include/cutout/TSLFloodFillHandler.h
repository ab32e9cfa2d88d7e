#pragma once

#include <OrlinSegmentation/ImageBuffer.h>
#include <gfx/Forward.h>
#include <gfx/Point.h>

#include <memory>

namespace cutout {

// The auto tool's region finder: built once on the current cut-out (a copy reduced to fit 512 × 512,
// never enlarged), then asked per tap. Calls are independent; one thread at a time.
class TSLFloodFillHandler {
public:
    // An empty handler: every call answers none.
    TSLFloodFillHandler() = default;
    explicit TSLFloodFillHandler(const gfx::Image& image);
    virtual ~TSLFloodFillHandler() = default;

    // Removes the 4-connected region around `point` (image pixels) whose red, green and blue each stay
    // within `diff` (0-255) of the seed's, limited to `radius` image pixels around it when the scaled
    // radius is at least 1. Answers an image of the reduced size, scale 1: opaque white except the region,
    // which is transparent. None for a point outside the image or on a transparent pixel, when nothing
    // was filled, or for a `diff` outside 0-255.
    std::shared_ptr<gfx::Image> floodFillStartPoint(gfx::Point point, int diff, int radius) const;

    // A zero-filled one-channel buffer of the copy's size.
    SegMat::ImageBuffer mask() const;

    double scale() const { return m_scale; }

private:
    double m_scale{0};
    // The reduced copy: R, G, B, A with alpha premultiplied.
    SegMat::ImageBuffer m_imageData;
};

} // namespace cutout
