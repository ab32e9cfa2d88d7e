#pragma once

#include <gfx/Size.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class View;
}

namespace editor {

class EditRenderModel;
class EditRenderView;
class BackgroundPalette;
class EditDocument;
class EditorScreen;
class EditorViews;
class LayerBar;
class LayerList;
class LayerSelection;
struct EditDocumentChange;
struct EditModel;

// The editor's canvas: one view per layer of the document over the background view, bottom first. It makes
// and places the layer views, gives the canvas its aspect, and puts the views back in step with the document
// after an undo, a redo or a closed panel. Main thread.
class EditCanvas {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        LayerList& layerList;
        LayerBar& layerBar;
        LayerSelection& selection;
        BackgroundPalette& palette;
    };
    explicit EditCanvas(Uses uses) : m_uses(uses) {}

    // Makes the layer view of `model` and puts it on the canvas: on top, or at subview `index`. Fitted
    // into 60 % of the canvas, centred, with `shouldScaleToFit`; else at the model's transform.
    void makeRenderView(const std::shared_ptr<EditRenderModel>& model, std::size_t index, bool append,
                        bool shouldScaleToFit);
    // Rebuilds background and layer views from `model` (editModel is the caller's); nothing stays selected.
    void reloadCanvas(const EditModel& model);
    // Gives the canvas `aspect` (width ÷ height); with `rescale` the layers keep their size and offset
    // relative to the canvas's shorter side. Within 0.01 of the current aspect nothing happens.
    void updateCanvasAspect(bool rescale, double aspect);
    // Every layer scaled by min(to) ÷ min(from) about the canvas centre, its turn kept.
    void rescaleLayers(gfx::Size from, gfx::Size to);

    // The canvas follows what an undo or redo changed in the document.
    void followDocument(const EditDocumentChange& change);
    // Throws away what an open panel changed: the layers of the current step come back, layers the step
    // does not hold leave the canvas. Background and aspect stay.
    void restoreCurrentRecord();
    // Gives a template subject its replace bubble, and takes it from any other layer.
    void addReplaceIndicator(const std::shared_ptr<EditRenderView>& view);

    // Holds a layer view to the canvas's size.
    void pinToCanvas(ui::View& view);
    // The subview position of the layer that is to stand at `layerIndex` among the layer views.
    std::size_t subviewIndexForLayer(std::size_t layerIndex) const;
    // Takes a layer view and its replace bubble off the canvas.
    static void takeOffCanvas(EditRenderView& view);
    // The position of `view` in `views` (by identity).
    static std::optional<std::size_t>
    indexOfRenderView(const EditRenderView& view, const std::vector<std::shared_ptr<EditRenderView>>& views);

private:
    Uses m_uses;
};

} // namespace editor
