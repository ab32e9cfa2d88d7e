/*
 * Keeps a straight list of document snapshots for undo and redo, with m_currentIndex at the one
 * now shown. Recording cuts off what lies after the index, appends a snapshot and hands copies of
 * its layers to a queue, which writes their pictures to files and returns the copies to the record
 * on the main thread. Undo and redo move the index and pass the snapshot found there to the replay
 * callback. m_serials runs parallel to m_records, so a finished write can find its record after
 * the list has changed.
 */
#include <editor/EditHistory.h>

#include <core/FileManager.h>
#include <core/Logger.h>

#include <algorithm>
#include <chrono>

namespace editor {

namespace {

bool recordedWhilePanelOpen(EditRecordType type) {
    switch (type) {
    case EditRecordType::border:
    case EditRecordType::shadow:
    case EditRecordType::opacity:
    case EditRecordType::changeBackground:
    case EditRecordType::changeAspect:
        return true;
    default:
        return false;
    }
}

// Undoing an addition is replayed as a removal and the reverse; other kinds keep their name, since
// the snapshot alone carries the difference.
EditRecordType undoKind(EditRecordType type) {
    if (type == EditRecordType::addItem)
        return EditRecordType::removeItem;
    if (type == EditRecordType::removeItem)
        return EditRecordType::addItem;
    return type;
}

// The settings of every layer, sharing the pictures: no file is touched and nothing is derived.
std::vector<std::shared_ptr<EditRenderModel>>
settingsCopies(const std::vector<std::shared_ptr<EditRenderModel>>& layers) {
    std::vector<std::shared_ptr<EditRenderModel>> copies;
    copies.reserve(layers.size());
    for (const auto& layer : layers)
        copies.push_back(layer ? layer->snapshotCopy() : nullptr);
    return copies;
}

// Without an id there is no path to look up, so the answer is false.
bool backgroundFileExists(const EditBackgroundSetting& background) {
    return background.id &&
           (core::FileManager::fileExists(EditBackgroundSetting::pngPath(*background.id).string()) ||
            core::FileManager::fileExists(EditBackgroundSetting::jpegPath(*background.id).string()));
}

} // namespace

EditHistory::EditHistory(Callbacks callbacks)
    : m_callbacks(std::move(callbacks)), m_alive(std::make_shared<EditHistory*>(this)) {}

// Queued blocks share m_alive and may run after this object is gone; the null they then read makes
// them stop.
EditHistory::~EditHistory() {
    *m_alive = nullptr;
}

void EditHistory::record(EditRecordType type, const IDs& ids) {
    // An unchanged document adds no record and leaves the redo steps in place.
    if (m_currentIndex < m_records.size() && m_records[m_currentIndex].model == m_callbacks.document())
        return;
    if (shouldRecord(type, ids))
        appendRecord(type, ids);
}

// Not a pure test: with a panel open, a removal is appended here in its own way, and false keeps
// record() from adding it twice.
bool EditHistory::shouldRecord(EditRecordType type, const IDs& ids) {
    if (!m_callbacks.isPanelOpen || !m_callbacks.isPanelOpen())
        return true;
    if (recordedWhilePanelOpen(type))
        return true;
    if (type == EditRecordType::removeItem)
        appendRemovalRecord(ids);
    return false;
}

void EditHistory::appendRecord(EditRecordType type, const IDs& ids) {
    dropRedoTail();
    const auto& document = m_callbacks.document();
    EditModel snapshot;
    snapshot.background = document.background;
    snapshot.resize = document.resize;
    snapshot.renderData = settingsCopies(document.renderData);
    snapshot.resolution = document.resolution;
    // A canvas rebuilt from a snapshot keeps every layer where it was.
    snapshot.shouldScaleToFit = false;
    append({type, std::move(snapshot), ids});
}

void EditHistory::appendRemovalRecord(const IDs& ids) {
    dropRedoTail();
    if (m_currentIndex >= m_records.size())
        return;
    // From the current snapshot, not the live document, which may hold changes of the open panel.
    EditModel base = m_records[m_currentIndex].model;
    if (ids) {
        std::vector<std::shared_ptr<EditRenderModel>> kept;
        for (const auto& layer : base.renderData)
            if (layer && std::find(ids->begin(), ids->end(), layer->id) == ids->end())
                kept.push_back(layer->snapshotCopy());
        base.renderData = std::move(kept);
    }
    append({EditRecordType::removeItem, std::move(base), ids});
}

void EditHistory::append(EditRecord record) {
    m_records.push_back(std::move(record));
    m_serials.push_back(m_nextSerial++);
    m_currentIndex = m_records.size() - 1;
    writeFiles(m_currentIndex);
    if (m_callbacks.buttonsChanged)
        m_callbacks.buttonsChanged();
}

// Keeps records 0 to m_currentIndex: of five with the index at 2, three remain. The empty check
// comes first because size() - 1 would wrap.
void EditHistory::dropRedoTail() {
    if (!m_records.empty() && m_currentIndex < m_records.size() - 1) {
        m_records.resize(m_currentIndex + 1);
        m_serials.resize(m_currentIndex + 1);
    }
}

void EditHistory::writeFiles(std::size_t index) {
    // The queue works on copies of its own; the record takes them back on the main thread once their
    // pictures are in files.
    auto layers = settingsCopies(m_records[index].model.renderData);
    auto background = m_records[index].model.background;
    ++m_pendingWrites;
    m_queue.async([alive = m_alive, serial = m_serials[index], layers = std::move(layers),
                   background = std::move(background)]() mutable {
        for (auto& layer : layers)
            if (layer)
                layer->writeSnapshotImages();
        background.storage();
        const bool backgroundStored = backgroundFileExists(background);
        core::DispatchQueue::main().async([alive, serial, layers, backgroundStored] {
            EditHistory* history = *alive;
            if (!history)
                return;
            // Counted down before the lookup, so a write whose record was dropped still counts as
            // finished.
            --history->m_pendingWrites;
            // Searched by serial, not index: after an undo and a new edit another record may sit
            // at the old index.
            const auto found = std::find(history->m_serials.begin(), history->m_serials.end(), serial);
            if (found == history->m_serials.end())
                return;
            auto& model = history->m_records[std::size_t(found - history->m_serials.begin())].model;
            model.renderData = layers;
            // The picture in memory is let go once a file of it exists; otherwise the record keeps
            // it.
            if (backgroundStored)
                model.background.image = nullptr;
        });
    });
}

void EditHistory::undo() {
    const std::size_t current = m_currentIndex;
    if (current >= m_records.size())
        return;
    // The kind and targets belong to the edit being undone, the model to the record before it.
    const auto type = m_records[current].type;
    const auto ids = m_records[current].targetModelIDs;
    // Index 3 goes to 2, and both 1 and 0 give 0, with no unsigned wrap.
    m_currentIndex = current > 1 ? current - 1 : 0;
    const auto kind = undoKind(type);
    const auto start = std::chrono::steady_clock::now();
    if (m_callbacks.replay)
        m_callbacks.replay(kind, m_records[m_currentIndex].model, ids);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    core::Logger::debug("undo " + std::string(caseName(kind)) + ": " + std::to_string(took.count()) + "ms");
    if (m_callbacks.buttonsChanged)
        m_callbacks.buttonsChanged();
}

void EditHistory::redo() {
    if (m_records.empty() || m_currentIndex >= m_records.size() - 1)
        return;
    ++m_currentIndex;
    // A record holds the state after its edit, so redo replays it with its own type, unswapped.
    const auto& record = m_records[m_currentIndex];
    const auto start = std::chrono::steady_clock::now();
    if (m_callbacks.replay)
        m_callbacks.replay(record.type, record.model, record.targetModelIDs);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    core::Logger::debug("redo " + std::string(caseName(record.type)) + ": " + std::to_string(took.count()) +
                        "ms");
    if (m_callbacks.buttonsChanged)
        m_callbacks.buttonsChanged();
}

// The index itself is the count of records before the current one.
std::string EditHistory::undoLabel() const {
    return canUndo() ? std::to_string(m_currentIndex) : std::string();
}

std::string EditHistory::redoLabel() const {
    // With five records and the index at 2, the label is 2.
    return canRedo() ? std::to_string(m_records.size() - 1 - m_currentIndex) : std::string();
}

} // namespace editor
