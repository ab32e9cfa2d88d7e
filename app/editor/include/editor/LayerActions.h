#pragma once

#include <editor/ActionViewOptions.h>
#include <editor/EditOperationViewDelegate.h>

#include <memory>
#include <optional>

namespace editor {

class EditRenderModel;
class EditRenderView;
class EditDocument;
class EditorScreen;
class EditorTools;
class EditorViews;
class LayerBar;
class LayerList;

// The editor's side of the selection frame and the actions on the selected layer: picking the layer under a
// tap, the frame's corner buttons, recording the end of every move, deleting, replacing, cutting out again,
// editing text and mirroring. The selection frame's delegate. Main thread.
class LayerActions : public EditOperationViewDelegate, public std::enable_shared_from_this<LayerActions> {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        LayerList& layerList;
        LayerBar& layerBar;
        EditorTools& tools;
    };
    explicit LayerActions(Uses uses) : m_uses(uses) {}

    // Makes this the frame's delegate and gives the frame its tint; once, during set-up.
    void setupOperationView();
    // The corner buttons for `view` (none: a frame without buttons). The bottom-right corner stays the
    // frame's zoom handle. Each call makes new buttons; they hold the editor and the view weakly.
    std::optional<ActionViewOptions> makeOperationButtons(const std::shared_ptr<EditRenderView>& view);
    // Gives `view` the frame with its buttons, without the pulse.
    void reselect(const std::shared_ptr<EditRenderView>& view);
    // A panel closed: a selected photo gets its corner buttons anew (they depend on panel mode); any other
    // selection keeps its frame, brought up to date.
    void panelDidClose();

    // A tap: the next layer under `point` (frame coordinates) below the selected one, wrapping to the top.
    void selectRenderView(gfx::Point point) override;
    // The move, pinch or turn ended: the layer's transform goes into the document with one step.
    void didEndTransform(EditRenderView* view) override;
    // The canvas grid shows while a layer is dragged; a template subject's bubble hides meanwhile.
    void didChangeTransformState(EditRenderView* view, ui::GestureRecognizer::State state) override;
    // The layer list and the layer bar follow the selection.
    void didChangeTarget(EditRenderView* view) override;

    // Takes the layer off the canvas and out of the document with one step; the frame lets go.
    void deleteRenderView(const std::shared_ptr<EditRenderView>& view);
    // Removes every layer model with `model`'s id and records one step; the caller removes the view.
    void removeElement(const EditRenderModel& model);
    // A new photo for a cut-out layer, from the photo picker; cartoon template subjects are refitted.
    void replaceLayer(const std::shared_ptr<EditRenderView>& view);
    // The cut-out layer's photo on the cutout screen again; the new result replaces the layer's.
    void cutoutLayer(const std::shared_ptr<EditRenderView>& view);
    // The text layer's text on the text screen.
    void editTextLayer(const std::shared_ptr<EditRenderView>& view);
    // Mirrors an image layer (or mirrors it back).
    void flipSelectedLayer(const std::shared_ptr<EditRenderView>& view);

private:
    Uses m_uses;
};

} // namespace editor
