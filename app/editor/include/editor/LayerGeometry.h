#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Forward.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <memory>

namespace editor {

// Where a layer and its shadow sit on the canvas and whether they are mirrored: the placement, the
// shadow's offset and lean (all about the layer's centre, canvas points, y down) and the mirror.
struct LayerGeometry {
    gfx::AffineTransform transform;
    bool isFlip{false};
    gfx::AffineTransform translationTransform;
    gfx::AffineTransform bevelTransform;

    // Where the shadow lands, as the export draws it: lean first, then offset, then placement.
    gfx::AffineTransform shadowPlacement() const;
    // -1 when mirrored, else 1: the x scale the layer's pictures are drawn with.
    double mirrorScale() const { return isFlip ? -1 : 1; }
    // The image shown mirrored when the layer is flipped.
    std::shared_ptr<gfx::Image> mirrored(const std::shared_ptr<gfx::Image>& image) const;
    // The canvas area covered by `rect` (in the layer's points) and, with a shadow, by its shadow.
    gfx::Rect drawnArea(const gfx::Rect& rect, bool withShadow) const;
    // Device units per layer point along the layer's longer-stretched axis, under `ctm`.
    double deviceScale(const gfx::AffineTransform& ctm) const;

    // The uniform scale that fits `content` into width × height.
    static double fitScale(gfx::Size content, double width, double height);
};

} // namespace editor
