#pragma once

#include <cstddef>
#include <memory>

namespace ui {
class View;
}

namespace editor {

class EditRenderView;
struct EditModel;

// What the editor's components ask of the canvas: its aspect, its layer views' places, and putting it back in
// step with the document. Main thread.
class CanvasLayers {
public:
    virtual ~CanvasLayers() = default;

    // Gives the canvas `aspect` (width ÷ height); with `rescale` the layers keep their size and offset
    // relative to the canvas's shorter side.
    virtual void updateCanvasAspect(bool rescale, double aspect) = 0;
    // Rebuilds background and layer views from `model`; nothing stays selected.
    virtual void reloadCanvas(const EditModel& model) = 0;
    // Throws away what an open panel changed: the layers of the current step come back.
    virtual void restoreCurrentRecord() = 0;
    // The subview position of the layer that is to stand at `layerIndex` among the layer views.
    virtual std::size_t subviewIndexForLayer(std::size_t layerIndex) const = 0;
    // Holds a layer view to the canvas's size.
    virtual void pinToCanvas(ui::View& view) = 0;
    // Gives a template subject its replace bubble, and takes it from any other layer.
    virtual void addReplaceIndicator(const std::shared_ptr<EditRenderView>& view) = 0;
};

} // namespace editor
