#pragma once

#include <memory>

namespace editor {

class EditRenderView;

// What the editor's components ask of the tool bars. Main thread.
class LayerBar {
public:
    virtual ~LayerBar() = default;

    // Slides the layer bar in for `view` (refilled) or, for none, away.
    virtual void updateLayerBar(const std::shared_ptr<EditRenderView>& view) = 0;
    // The layer bar's tools for `view` again, when the bar exists.
    virtual void refillLayerBar(const std::shared_ptr<EditRenderView>& view) = 0;
    // The add-photo tool follows how many different photos are on the canvas.
    virtual void updateAddPhotoItem() = 0;
};

} // namespace editor
