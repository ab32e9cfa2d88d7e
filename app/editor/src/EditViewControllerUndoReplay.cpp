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

namespace {

std::shared_ptr<EditRenderModel> findLayer(const EditModel& model, const std::string& id) {
    const auto found = std::find_if(model.renderData.begin(), model.renderData.end(),
                                    [&](const auto& layer) { return layer && layer->id == id; });
    return found == model.renderData.end() ? nullptr : *found;
}

} // namespace

void EditViewController::undo() {
    m_history->undo();
}

void EditViewController::redo() {
    m_history->redo();
}

void EditViewController::applyRecord(EditRecordType kind, const EditModel& model,
                                     const EditHistory::IDs& ids) {
    const bool hasId = ids && !ids->empty();
    switch (kind) {
    case EditRecordType::sortItem:
        restoreOrder(model);
        break;
    case EditRecordType::changeFrame:
        restoreFrames(model);
        break;
    case EditRecordType::addItem:
        if (hasId)
            insertLayer(model, ids->front());
        else
            restoreWholeModel(model);
        break;
    case EditRecordType::removeItem:
        if (hasId)
            removeLayer(ids->front());
        else
            restoreWholeModel(model);
        break;
    case EditRecordType::init:
    case EditRecordType::changeBackground:
    case EditRecordType::changeAspect:
        restoreWholeModel(model);
        break;
    case EditRecordType::replace:
    case EditRecordType::cutout:
    case EditRecordType::editText:
    case EditRecordType::filter:
    case EditRecordType::mirror:
    case EditRecordType::border:
    case EditRecordType::shadow:
    case EditRecordType::opacity:
        restoreLayers(model, ids);
        break;
    }
    // The layer bar's move tools depend on where the selected layer now sits.
    if (auto selected = editOperationView->targetView())
        refillLayerBar(selected);
    updateUndoButtons();
}

std::size_t EditViewController::subviewIndexForLayer(std::size_t layerIndex) const {
    const auto views = renderViews();
    const auto& subviews = centerView->subviews();
    const auto position = [&](const std::shared_ptr<EditRenderView>& view) {
        return std::size_t(std::find(subviews.begin(), subviews.end(), view) - subviews.begin());
    };
    if (layerIndex < views.size())
        return position(views[layerIndex]);
    return views.empty() ? subviews.size() : position(views.back()) + 1;
}

void EditViewController::restoreOrder(const EditModel& model) {
    const auto views = renderViews();
    for (const auto& layer : model.renderData) {
        if (!layer)
            continue;
        for (const auto& view : views)
            if (view->editRenderModel() && view->editRenderModel()->id == layer->id)
                centerView->bringSubviewToFront(*view);
    }
    // Layers the snapshot does not name keep their models, below the others as their views are.
    std::vector<std::shared_ptr<EditRenderModel>> ordered;
    for (const auto& view : renderViews())
        if (const auto& live = view->editRenderModel())
            ordered.push_back(live);
    m_editModel.renderData = std::move(ordered);
    reloadSortView(layersTopFirst());
}

void EditViewController::restoreFrames(const EditModel& model) {
    for (const auto& view : renderViews()) {
        const auto live = view->editRenderModel();
        if (!live)
            continue;
        if (const auto stored = findLayer(model, live->id)) {
            live->transform = stored->transform;
            view->setTrans(stored->transform);
        }
    }
    editOperationView->updateTransform();
}

void EditViewController::insertLayer(const EditModel& model, const std::string& id) {
    const auto found = std::find_if(model.renderData.begin(), model.renderData.end(),
                                    [&](const auto& layer) { return layer && layer->id == id; });
    if (found != model.renderData.end()) {
        const auto index = std::size_t(found - model.renderData.begin());
        const auto layerIndex = std::min(index, renderViews().size());
        auto copy = (*found)->copy();
        makeRenderView(copy, subviewIndexForLayer(layerIndex), false, false);
        auto& layers = m_editModel.renderData;
        layers.insert(layers.begin() + std::ptrdiff_t(std::min(layerIndex, layers.size())), copy);
    }
    reloadSortView(layersTopFirst());
    editOperationView->updateTransform();
}

void EditViewController::removeLayer(const std::string& id) {
    for (const auto& view : renderViews())
        if (view->editRenderModel() && view->editRenderModel()->id == id)
            takeOffCanvas(*view);
    auto& layers = m_editModel.renderData;
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [&](const auto& layer) { return layer && layer->id == id; }),
                 layers.end());
    reloadSortView(layersTopFirst());
    // After the removal has taken effect.
    std::weak_ptr<EditViewController> weakSelf = weakAs<EditViewController>();
    core::DispatchQueue::main().async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->editOperationView->updateTransform();
    });
}

void EditViewController::restoreWholeModel(const EditModel& model) {
    updateCanvasAspect(true, model.resize.aspect());
    EditModel restored;
    // The snapshot's picture may have gone to its file; a file that cannot be read leaves it as it is.
    restored.background = model.background.loadImage();
    restored.resize = model.resize;
    for (const auto& layer : model.renderData)
        if (layer)
            restored.renderData.push_back(layer->copy());
    restored.resolution = model.resolution;
    restored.shouldScaleToFit = false;
    m_editModel = std::move(restored);
    reloadCanvas(m_editModel);
    editOperationView->updateTransform();
}

void EditViewController::restoreLayers(const EditModel& model, const EditHistory::IDs& ids) {
    const auto named = [&](const std::string& id) {
        return !ids || ids->empty() || std::find(ids->begin(), ids->end(), id) != ids->end();
    };
    std::vector<std::shared_ptr<EditRenderModel>> layers;
    for (const auto& view : renderViews()) {
        const auto live = view->editRenderModel();
        if (!live)
            continue;
        if (named(live->id))
            if (const auto stored = findLayer(model, live->id)) {
                view->setRenderModel(stored->copy());
                addReplaceIndicator(view);
            }
        layers.push_back(view->editRenderModel());
    }
    m_editModel.renderData = std::move(layers);
    reloadSortView(layersTopFirst());
    editOperationView->updateTransform();
}

void EditViewController::restoreCurrentRecord() {
    const auto& records = m_history->records();
    const std::size_t index = m_history->currentIndex();
    if (index >= records.size())
        return;
    const EditModel& snapshot = records[index].model;
    std::vector<std::shared_ptr<EditRenderModel>> kept;
    for (const auto& view : renderViews()) {
        const auto live = view->editRenderModel();
        const auto stored = live ? findLayer(snapshot, live->id) : nullptr;
        if (!stored) {
            takeOffCanvas(*view);
            editOperationView->setTargetView(nullptr, std::nullopt, true);
            continue;
        }
        view->setRenderModel(stored->copy());
        addReplaceIndicator(view);
        kept.push_back(view->editRenderModel());
    }
    m_editModel.renderData = std::move(kept);
    editOperationView->updateTransform();
    reloadSortView(layersTopFirst());
}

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
    bubble->shouldReplaceModel = [weakSelf](std::shared_ptr<CutoutImageRenderView> target) {
        if (auto self = weakSelf.lock())
            self->replaceLayer(target);
    };
    if (modelReplaceButtonView)
        modelReplaceButtonView->addSubview(bubble);
    layer->setReplaceIndicatorView(bubble);
}

} // namespace editor
