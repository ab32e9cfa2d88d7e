#pragma once

#include <editor/EditRecord.h>

#include <core/DispatchQueue.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editor {

// The editor's linear undo history of whole-document snapshots. Everything here runs on the main thread:
// the equality test, the panel filter, each snapshot (the layers' settings copies and the background
// setting) and the history's records and index. Only the file writes of a snapshot (cut-out and sticker
// pictures, the background) run on the serial queue "com.velmora.photoeditor.recorder", in record order;
// a snapshot keeps its pictures in memory until their files are written (and for good when a write
// fails), then drops them on the main thread.
class EditHistory {
public:
    using IDs = std::optional<std::vector<std::string>>;

    struct Callbacks {
        // The live document.
        std::function<const EditModel&()> document;
        // Whether a panel is open (the screen's three panel slots and its top bar).
        std::function<bool()> isPanelOpen;
        // Puts a snapshot back on the canvas, limited to what the step touched.
        std::function<void(EditRecordType kind, const EditModel& snapshot, const IDs& ids)> replay;
        // The undo and redo state changed.
        std::function<void()> buttonsChanged;
    };

    explicit EditHistory(Callbacks callbacks);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Records a step unless the document equals the current snapshot or the panel filter drops it.
    void record(EditRecordType type, const IDs& ids);
    // The panel filter; a removal while a panel is open is recorded here, from the current snapshot.
    bool shouldRecord(EditRecordType type, const IDs& ids);
    void appendRecord(EditRecordType type, const IDs& ids);
    void appendRemovalRecord(const IDs& ids);
    void undo();
    void redo();

    const std::vector<EditRecord>& records() const { return m_records; }
    std::size_t currentIndex() const { return m_currentIndex; }
    // Names the current record; never given to another record, so an equal number means the same step.
    // 0 while the history is empty.
    std::uint64_t currentSerial() const {
        return m_currentIndex < m_serials.size() ? m_serials[m_currentIndex] : 0;
    }
    bool canUndo() const { return m_currentIndex > 0; }
    bool canRedo() const { return !m_records.empty() && m_currentIndex < m_records.size() - 1; }
    // The step counts the hidden labels carry: empty when the button is disabled.
    std::string undoLabel() const;
    std::string redoLabel() const;
    // Snapshots whose files are still being written.
    int pendingWrites() const { return m_pendingWrites; }

private:
    void append(EditRecord record);
    void dropRedoTail();
    void writeFiles(std::size_t index);

    Callbacks m_callbacks;
    std::vector<EditRecord> m_records;
    // Parallel to m_records: a serial number per record, so that finished writes find theirs.
    std::vector<std::uint64_t> m_serials;
    std::uint64_t m_nextSerial{1};
    std::size_t m_currentIndex{0};
    int m_pendingWrites{0};
    core::DispatchQueue m_queue{"com.velmora.photoeditor.recorder"};
    // Lets finished writes know whether the history still exists.
    std::shared_ptr<EditHistory*> m_alive;
};

} // namespace editor
