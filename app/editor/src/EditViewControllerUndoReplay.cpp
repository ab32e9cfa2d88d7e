// Putting undo snapshots back on the canvas: by the kind of step only what it touched, the whole canvas
// only for the steps that changed it as a whole.
#include <editor/EditViewController.h>

#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/ModelReplaceIndicatorView.h>

#include <cutout/CutoutStyleModel.h>

#include <core/DispatchQueue.h>

#include <algorithm>

namespace editor {

// Only the document steps back here; followDocument brings the canvas in line from the change it
// is given.
void EditViewController::undo() {
    m_document.undo();
}

void EditViewController::redo() {
    m_document.redo();
}

// Reads the document as it stands after the change and applies only what the kind and the listed
// ids call for. The layer list, the layer bar and the undo buttons follow afterwards, once the
// canvas is right.
void EditViewController::followDocument(const EditDocumentChange& change) {
    using Kind = EditDocumentChange::Kind;
    const auto& model = m_document.model();
    const auto listed = [&](const EditRenderView& view) {
        // A view without a model has no id to compare and is never listed.
        const auto& live = view.editRenderModel();
        return live && std::find(change.ids.begin(), change.ids.end(), live->id) != change.ids.end();
    };
    switch (change.kind) {
    case Kind::order:
        // Each layer is brought to the front in turn from the bottom up, so the last one ends on
        // top. For A, C, B the canvas finishes with B above C above A.
        for (const auto& layer : model.renderData)
            for (const auto& view : renderViews())
                if (layer && view->editRenderModel() && view->editRenderModel()->id == layer->id)
                    centerView->bringSubviewToFront(*view);
        break;
    case Kind::frames:
        for (const auto& view : renderViews())
            if (listed(*view))
                view->setTrans(view->editRenderModel()->transform);
        editOperationView->updateTransform();
        break;
    case Kind::inserted:
        // The subview index is worked out while the new view is not yet on the canvas. Inserting
        // at 1 between A and C finds the position of C, and the new view takes it, pushing C up.
        if (!change.ids.empty())
            makeRenderView(model.renderData[change.index], subviewIndexForLayer(change.index), false, false);
        editOperationView->updateTransform();
        break;
    case Kind::removed: {
        for (const auto& view : renderViews())
            if (listed(*view))
                takeOffCanvas(*view);
        // After the removal has taken effect.
        std::weak_ptr<EditViewController> weakSelf = weakAs<EditViewController>();
        // The controller is held weakly, as the screen may be gone when the block runs.
        core::DispatchQueue::main().async([weakSelf] {
            if (auto self = weakSelf.lock())
                self->editOperationView->updateTransform();
        });
        break;
    }
    case Kind::whole:
        // The canvas gets its new shape before the layers are loaded onto it.
        updateCanvasAspect(true, model.resize.aspect());
        reloadCanvas(model);
        editOperationView->updateTransform();
        break;
    case Kind::layers:
        for (const auto& view : renderViews())
            if (listed(*view)) {
                // The index is used unchecked: an id listed for this kind must still be in the
                // document.
                const auto index = m_document.indexOf(view->editRenderModel()->id);
                view->setRenderModel(model.renderData[*index]);
                // The new model may have turned a placeholder into a real image or back, so the
                // bubble is decided again after it is set.
                addReplaceIndicator(view);
            }
        editOperationView->updateTransform();
        break;
    }
    // Frame changes leave the layers and their order alone, so the list needs no reload for them.
    if (change.kind != Kind::whole && change.kind != Kind::frames)
        reloadSortView(m_document.layersTopFirst());
    // The layer bar's move tools depend on where the selected layer now sits.
    if (auto selected = editOperationView->targetView())
        refillLayerBar(selected);
    updateUndoButtons();
}

// Turns a layer index into an index among all of the canvas's subviews, which can include ones
// that are not layers. With a backdrop, A and B as subviews, layer 0 gives 1, and layer 2, past
// the end, gives 3.
std::size_t EditViewController::subviewIndexForLayer(std::size_t layerIndex) const {
    const auto views = renderViews();
    const auto& subviews = centerView->subviews();
    const auto position = [&](const std::shared_ptr<EditRenderView>& view) {
        return std::size_t(std::find(subviews.begin(), subviews.end(), view) - subviews.begin());
    };
    if (layerIndex < views.size())
        return position(views[layerIndex]);
    // With no layers at all the new view goes on top of whatever the canvas holds.
    return views.empty() ? subviews.size() : position(views.back()) + 1;
}

// Drops what was changed since the current step, as a cancelled sheet needs. Views whose layer the
// document reports gone, or that have no model, are taken off; the others get the document's model
// again. It makes no views for layers that lack one.
void EditViewController::restoreCurrentRecord() {
    const auto gone = m_document.restoreCurrentRecord();
    const auto& model = m_document.model();
    for (const auto& view : renderViews()) {
        const auto& live = view->editRenderModel();
        if (!live || std::find(gone.begin(), gone.end(), live->id) != gone.end()) {
            takeOffCanvas(*view);
            // The selection is cleared so that it cannot stay on a view that has just left the
            // canvas.
            editOperationView->setTargetView(nullptr, std::nullopt, true);
            continue;
        }
        if (const auto index = m_document.indexOf(live->id)) {
            view->setRenderModel(model.renderData[*index]);
            addReplaceIndicator(view);
        }
    }
    editOperationView->updateTransform();
    reloadSortView(m_document.layersTopFirst());
}

// Can be called again after each model change: a layer that is no longer a placeholder loses its
// bubble, and one that already has a bubble gets no second one.
void EditViewController::addReplaceIndicator(const std::shared_ptr<EditRenderView>& view) {
    auto layer = std::dynamic_pointer_cast<CutoutImageRenderView>(view);
    if (!layer)
        return;
    const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(layer->editRenderModel());
    const bool placeholder =
        model && model->canReplace && model->cutoutModel && model->cutoutModel->isTemplate;
    if (!placeholder) {
        if (auto bubble = layer->replaceIndicatorView())
            bubble->removeFromSuperview();
        return;
    }
    if (layer->replaceIndicatorView())
        return;
    auto bubble = ui::make<ModelReplaceIndicatorView>();
    bubble->targetView = layer;
    std::weak_ptr<EditViewController> weakSelf = weakAs<EditViewController>();
    // The callback lives on with the bubble, so it holds the controller weakly and does nothing
    // once the screen is gone.
    bubble->shouldReplaceModel = [weakSelf](std::shared_ptr<CutoutImageRenderView> target) {
        if (auto self = weakSelf.lock())
            self->replaceLayer(target);
    };
    if (modelReplaceButtonView)
        modelReplaceButtonView->addSubview(bubble);
    layer->setReplaceIndicatorView(bubble);
}

} // namespace editor
