/*
 * Works out where a layer and its shadow land and at what scale they are drawn.
 */
#include <editor/LayerGeometry.h>

#include <gfx/Image.h>

#include <algorithm>
#include <cmath>

namespace editor {

gfx::AffineTransform LayerGeometry::shadowPlacement() const {
    return bevelTransform.concatenating(translationTransform).concatenating(transform);
}

std::shared_ptr<gfx::Image> LayerGeometry::mirrored(const std::shared_ptr<gfx::Image>& image) const {
    if (!image || !isFlip)
        return image;
    return image->withScale(image->scale(), gfx::Image::Orientation::UpMirrored);
}

gfx::Rect LayerGeometry::drawnArea(const gfx::Rect& rect, bool withShadow) const {
    const gfx::Rect area = transform.apply(rect);
    return withShadow ? area.unionWith(shadowPlacement().apply(rect)) : area;
}

double LayerGeometry::deviceScale(const gfx::AffineTransform& ctm) const {
    const auto device = transform.concatenating(ctm);
    // Lengths of the two transformed unit axes. The larger wins: a stretch of 2 by 3 gives 3.
    return std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
}

double LayerGeometry::fitScale(gfx::Size content, double width, double height) {
    // The smaller ratio keeps all the content inside: 200 x 100 in a 100 x 100 space gives
    // min(0.5, 1) = 0.5. Neither content side may be zero.
    return std::min(width / content.width, height / content.height);
}

} // namespace editor
