/*
 * Holds the edited model, turns edits into history records and turns history steps back into
 * changes of the model. An edit alters m_model first and then calls record, so that the history
 * sees the finished state. On undo or redo the history calls back into apply, which restores the
 * part the step concerns and describes it in an EditDocumentChange for the changed callback.
 * Layers taken from a snapshot go in as copies, so that later edits do not reach the stored
 * record. load, setOriginalAspect and setExportHeight add no record.
 */
#include <editor/EditDocument.h>

#include <algorithm>

namespace editor {

namespace {

std::shared_ptr<EditRenderModel> findLayer(const EditModel& model, const std::string& id) {
    const auto found = std::find_if(model.renderData.begin(), model.renderData.end(),
                                    [&](const auto& layer) { return layer && layer->id == id; });
    return found == model.renderData.end() ? nullptr : *found;
}

// Absent or empty ids mean every layer.
bool named(const EditHistory::IDs& ids, const std::string& id) {
    return !ids || ids->empty() || std::find(ids->begin(), ids->end(), id) != ids->end();
}

} // namespace

EditDocument::EditDocument(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {
    // The callbacks capture this, so the document must stay at one address for as long as its
    // history can call them.
    m_history = std::make_unique<EditHistory>(EditHistory::Callbacks{
        [this]() -> const EditModel& { return m_model; },
        [this] { return m_callbacks.isPanelOpen && m_callbacks.isPanelOpen(); },
        [this](EditRecordType kind, const EditModel& snapshot, const EditHistory::IDs& ids) {
            // The model is brought up to date before changed is called, since the listener reads
            // the document.
            const auto change = apply(kind, snapshot, ids);
            if (m_callbacks.changed)
                m_callbacks.changed(change);
        },
        [this] {
            if (m_callbacks.historyChanged)
                m_callbacks.historyChanged();
        },
    });
}

std::vector<std::shared_ptr<EditRenderModel>> EditDocument::layersTopFirst() const {
    return {m_model.renderData.rbegin(), m_model.renderData.rend()};
}

std::optional<std::size_t> EditDocument::indexOf(const std::string& id) const {
    const auto& layers = m_model.renderData;
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const auto& layer) { return layer && layer->id == id; });
    if (found == layers.end())
        return std::nullopt;
    return std::size_t(found - layers.begin());
}

void EditDocument::record(EditRecordType type, const EditHistory::IDs& ids) {
    m_history->record(type, ids);
}

void EditDocument::insert(const std::shared_ptr<EditRenderModel>& layer, std::optional<std::size_t> index) {
    if (!layer)
        return;
    auto& layers = m_model.renderData;
    // No index, or one past the end, puts the layer on top.
    const auto at = std::min(index.value_or(layers.size()), layers.size());
    layers.insert(layers.begin() + std::ptrdiff_t(at), layer);
    record(EditRecordType::addItem, std::vector<std::string>{layer->id});
}

bool EditDocument::exchange(std::size_t i, std::size_t j) {
    auto& layers = m_model.renderData;
    if (i >= layers.size() || j >= layers.size())
        return false;
    std::swap(layers[i], layers[j]);
    record(EditRecordType::sortItem);
    return true;
}

// to is the layer's place after it has been taken out: moving 0 to 2 in A, B, C, D gives B, C, A,
// D. As to is below the old size, it lies at most at the end of the shortened list, where an
// insert is still valid.
bool EditDocument::move(std::size_t from, std::size_t to) {
    auto& layers = m_model.renderData;
    if (from >= layers.size() || to >= layers.size())
        return false;
    auto layer = layers[from];
    layers.erase(layers.begin() + std::ptrdiff_t(from));
    layers.insert(layers.begin() + std::ptrdiff_t(to), std::move(layer));
    record(EditRecordType::sortItem);
    return true;
}

void EditDocument::commitFrame(const std::string& id, const gfx::AffineTransform& transform) {
    for (const auto& layer : m_model.renderData)
        if (layer && layer->id == id)
            layer->transform = transform;
    record(EditRecordType::changeFrame, std::vector<std::string>{id});
}

void EditDocument::commitAspect(const std::optional<foundation::CanvasSetting>& setting) {
    if (setting)
        m_model.resize.aspectSetting = *setting;
    // Recorded with or without a setting; without one the model keeps the aspect it has.
    record(EditRecordType::changeAspect);
}

void EditDocument::load(EditModel model) {
    m_model = std::move(model);
}

void EditDocument::setOriginalAspect(double aspect) {
    m_model.resize.originalAspect = aspect;
    m_model.resize.aspectSetting = foundation::CanvasSetting{
        aspect, std::nullopt, std::nullopt, nullptr, foundation::CanvasSettingType::original, std::nullopt};
}

void EditDocument::setExportHeight(double height) {
    m_model.resolution = height;
}

void EditDocument::remove(const std::string& id) {
    auto& layers = m_model.renderData;
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [&](const auto& layer) { return layer && layer->id == id; }),
                 layers.end());
    record(EditRecordType::removeItem, std::vector<std::string>{id});
}

bool EditDocument::commitBackground(EditBackgroundSetting shown,
                                    std::optional<foundation::CanvasSetting> aspect) {
    // A colour stored once shows as the canvas's two equal stops: when the canvas shows just what the
    // document holds, the document keeps its own form and an unchanged sheet adds no step.
    const auto& current = m_model.background;
    // The stored form is widened by fromColors before comparing: {"#FF0000"} becomes two equal
    // stops from top to bottom and so equals what the canvas shows. A stored picture counts as
    // changed.
    const bool unchanged =
        current.colors && !current.image && shown.colors &&
        EditBackgroundSetting::fromColors(*current.colors, current.locations, current.isPalette,
                                          current.selectedIndexPath) == shown;
    if (!unchanged)
        m_model.background = std::move(shown);
    // The returned flag tells the caller about the aspect only, not about the background.
    const bool aspectChanged = aspect && !(*aspect == m_model.resize.aspectSetting);
    if (aspectChanged)
        m_model.resize.aspectSetting = *aspect;
    record(EditRecordType::changeBackground);
    return aspectChanged;
}

void EditDocument::undo() {
    m_history->undo();
}

void EditDocument::redo() {
    m_history->redo();
}

// kind says what to do to the model now: addItem puts a layer in and removeItem takes one out.
// Both use the first id alone; without ids the whole snapshot is restored.
EditDocumentChange EditDocument::apply(EditRecordType kind, const EditModel& snapshot,
                                       const EditHistory::IDs& ids) {
    const bool hasId = ids && !ids->empty();
    EditDocumentChange change;
    switch (kind) {
    case EditRecordType::sortItem:
        restoreOrder(snapshot, change);
        break;
    case EditRecordType::changeFrame:
        restoreFrames(snapshot, change);
        break;
    case EditRecordType::addItem:
        if (hasId)
            insertLayer(snapshot, ids->front(), change);
        else
            restoreWhole(snapshot);
        break;
    case EditRecordType::removeItem:
        if (hasId)
            removeLayer(ids->front(), change);
        else
            restoreWhole(snapshot);
        break;
    case EditRecordType::init:
    case EditRecordType::changeBackground:
    case EditRecordType::changeAspect:
        // restoreWhole does not touch change, so the follower gets the kind a new
        // EditDocumentChange starts with, which has to stand for a full reload.
        restoreWhole(snapshot);
        break;
    case EditRecordType::replace:
    case EditRecordType::cutout:
    case EditRecordType::editText:
    case EditRecordType::filter:
    case EditRecordType::mirror:
    case EditRecordType::border:
    case EditRecordType::shadow:
    case EditRecordType::opacity:
        restoreLayers(snapshot, ids, change);
        break;
    }
    return change;
}

void EditDocument::restoreOrder(const EditModel& snapshot, EditDocumentChange& change) {
    change.kind = EditDocumentChange::Kind::order;
    // The snapshot's layers go on top in its order; layers it does not name stay below, as they were.
    std::vector<std::shared_ptr<EditRenderModel>> unnamed;
    // With A, X, B in the model and B, A in the snapshot, X is unnamed and the result is X, B, A.
    for (const auto& layer : m_model.renderData)
        if (layer && !findLayer(snapshot, layer->id))
            unnamed.push_back(layer);
    std::vector<std::shared_ptr<EditRenderModel>> ordered = std::move(unnamed);
    for (const auto& stored : snapshot.renderData) {
        if (!stored)
            continue;
        // The live layer objects are kept and only moved, so views that share them need no new
        // model. The search through ordered keeps an object from being listed twice if the
        // snapshot repeats its id.
        for (const auto& layer : m_model.renderData)
            if (layer && layer->id == stored->id &&
                std::find(ordered.begin(), ordered.end(), layer) == ordered.end())
                ordered.push_back(layer);
    }
    m_model.renderData = std::move(ordered);
}

void EditDocument::restoreFrames(const EditModel& snapshot, EditDocumentChange& change) {
    change.kind = EditDocumentChange::Kind::frames;
    for (const auto& layer : m_model.renderData) {
        if (!layer)
            continue;
        if (const auto stored = findLayer(snapshot, layer->id)) {
            // Written into the live layer instead of replacing it, because its view reads the
            // transform from the same object.
            layer->transform = stored->transform;
            change.ids.push_back(layer->id);
        }
    }
}

void EditDocument::insertLayer(const EditModel& snapshot, const std::string& id, EditDocumentChange& change) {
    change.kind = EditDocumentChange::Kind::inserted;
    const auto found = std::find_if(snapshot.renderData.begin(), snapshot.renderData.end(),
                                    [&](const auto& layer) { return layer && layer->id == id; });
    // ids stays empty here, which tells the follower that nothing was inserted.
    if (found == snapshot.renderData.end())
        return;
    auto& layers = m_model.renderData;
    // The place comes from the snapshot, but the model may hold fewer layers: index 3 with two
    // layers present becomes 2.
    change.index = std::min(std::size_t(found - snapshot.renderData.begin()), layers.size());
    change.ids.push_back(id);
    layers.insert(layers.begin() + std::ptrdiff_t(change.index), (*found)->copy());
}

void EditDocument::removeLayer(const std::string& id, EditDocumentChange& change) {
    change.kind = EditDocumentChange::Kind::removed;
    // The follower needs the id to find the view, as the layer itself is gone from the model by
    // then.
    change.ids.push_back(id);
    auto& layers = m_model.renderData;
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [&](const auto& layer) { return layer && layer->id == id; }),
                 layers.end());
}

void EditDocument::restoreWhole(const EditModel& snapshot) {
    EditModel restored;
    // The snapshot's picture may have gone to its file; a file that cannot be read leaves it as it is.
    restored.background = snapshot.background.loadImage();
    restored.resize = snapshot.resize;
    for (const auto& layer : snapshot.renderData)
        if (layer)
            restored.renderData.push_back(layer->copy());
    restored.resolution = snapshot.resolution;
    // The copied layers bring their own transforms, which scaling to fit would override.
    restored.shouldScaleToFit = false;
    m_model = std::move(restored);
}

void EditDocument::restoreLayers(const EditModel& snapshot, const EditHistory::IDs& ids,
                                 EditDocumentChange& change) {
    change.kind = EditDocumentChange::Kind::layers;
    for (auto& layer : m_model.renderData) {
        if (!layer || !named(ids, layer->id))
            continue;
        if (const auto stored = findLayer(snapshot, layer->id)) {
            // The copy takes the same place in the list, so the order is not touched. The follower
            // finds both view and layer by this id, so copy has to keep it.
            layer = stored->copy();
            change.ids.push_back(layer->id);
        }
    }
}

// Sets the layers back to the current record without adding a record or calling changed, so the
// caller has to update the views itself. The present order stays, and layers that only the record
// holds are not added. The returned ids name the layers dropped because the record lacks them.
std::vector<std::string> EditDocument::restoreCurrentRecord() {
    std::vector<std::string> gone;
    const auto& records = m_history->records();
    const std::size_t index = m_history->currentIndex();
    // Without a current record the layers stay as they are and no id is returned.
    if (index >= records.size())
        return gone;
    const EditModel& snapshot = records[index].model;
    std::vector<std::shared_ptr<EditRenderModel>> kept;
    for (const auto& layer : m_model.renderData) {
        if (!layer)
            continue;
        if (const auto stored = findLayer(snapshot, layer->id))
            kept.push_back(stored->copy());
        else
            gone.push_back(layer->id);
    }
    m_model.renderData = std::move(kept);
    return gone;
}

} // namespace editor
