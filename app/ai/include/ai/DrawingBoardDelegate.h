#pragma once

#include <gfx/Forward.h>

#include <memory>

namespace ai {

// Told of every finished stroke of a DrawingBoard. Held weakly; main thread.
class DrawingBoardDelegate {
public:
    virtual ~DrawingBoardDelegate() = default;

    // The stroke's mask at the photo's pixel size, scale 1: opaque white where the brush went,
    // transparent elsewhere. Null when the stroke left no mask image.
    virtual void didFinishDrawing(std::shared_ptr<gfx::Image> /*mask*/) {}
};

} // namespace ai
