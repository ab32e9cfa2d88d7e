#pragma once

#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <memory>

namespace gfx {
class Image;
}

namespace cutout {

class SVGDocument;

// The sizes the shape preview and the shape render share, so that the result is what the user saw.
// Any thread.
namespace ShapeGeometry {

// The photo shows at this part of its fitted rectangle, about the rectangle's centre.
inline constexpr double photoFactor = 0.9;
// At scale 1 the shape spans this part of the photo's (unscaled) fitted rectangle in each dimension.
inline constexpr double shapeFactor = 0.7;
// The dimming over the photo outside the shape: black at this alpha.
inline constexpr double veilAlpha = 0.39;
// The long side, in pixels, of the mask handed back to the cutout screen.
inline constexpr int maskSide = 512;

// A rectangle of aspect `aspect` (width ÷ height) as large as fits in `box`, centred in it.
gfx::Rect aspectFit(double aspect, gfx::Size box);

// The photo's upright size in pixels: every aspect of the shape tool is taken from it.
gfx::Size uprightPixelSize(const gfx::Image& photo);

// The shape's mask for a photo of `size` points: an image of exactly that size at scale 1, the shape
// centred in it as large as it fits and transparent around it. Null when the document renders nothing.
std::shared_ptr<gfx::Image> shapeMask(const SVGDocument& document, gfx::Size size);

// `mask` (in `photo`'s aspect) brought to a long side of maskSide pixels; `mask` itself when that fails.
std::shared_ptr<gfx::Image> normalizedMask(const std::shared_ptr<gfx::Image>& mask, const gfx::Image& photo);

} // namespace ShapeGeometry

} // namespace cutout
