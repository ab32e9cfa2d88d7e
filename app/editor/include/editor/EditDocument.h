#pragma once

#include <editor/EditHistory.h>
#include <editor/EditModel.h>
#include <editor/EditRecordType.h>

#include <foundation/CanvasSetting.h>

#include <gfx/AffineTransform.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editor {

// What putting a step back changed in the document, for a screen to follow with its views.
struct EditDocumentChange {
    enum class Kind {
        // The layers' stacking order.
        order,
        // The transforms of the layers in `ids`.
        frames,
        // A copy of the snapshot's layer `ids[0]` now stands at `index` (none when the snapshot lacks it).
        inserted,
        // The layers in `ids` left the document.
        removed,
        // Background, aspect and every layer are new.
        whole,
        // The layers in `ids` are new objects holding the snapshot's settings.
        layers,
    };
    Kind kind{Kind::whole};
    std::vector<std::string> ids;
    std::size_t index{0};
};

// The composition being edited and its undo history, without any view: the layers, the canvas, the
// background and every change the editor makes to them, each recorded as one undo step. Undo and redo
// put the document back by themselves and then tell the screen what changed. Main thread.
class EditDocument {
public:
    struct Callbacks {
        // Whether a panel is open: most steps are not recorded meanwhile.
        std::function<bool()> isPanelOpen;
        // An undo or redo changed the document.
        std::function<void(const EditDocumentChange&)> changed;
        // The undo and redo state changed.
        std::function<void()> historyChanged;
    };

    explicit EditDocument(Callbacks callbacks = {});
    EditDocument(const EditDocument&) = delete;
    EditDocument& operator=(const EditDocument&) = delete;

    EditModel& model() { return m_model; }
    const EditModel& model() const { return m_model; }
    EditHistory& history() { return *m_history; }
    const EditHistory& history() const { return *m_history; }

    // The layers, top first, as the layer list shows them.
    std::vector<std::shared_ptr<EditRenderModel>> layersTopFirst() const;
    // The position of the layer `id`, bottom first.
    std::optional<std::size_t> indexOf(const std::string& id) const;

    // One undo step unless the document is unchanged or a panel is open (for most kinds).
    void record(EditRecordType type, const EditHistory::IDs& ids = std::nullopt);
    // `layer` goes in at `index` (on top without one, or past the top); one step.
    void insert(const std::shared_ptr<EditRenderModel>& layer,
                std::optional<std::size_t> index = std::nullopt);
    // The layers at i and j change places; one step. False (nothing changes) when either is out of range.
    bool exchange(std::size_t i, std::size_t j);
    // The layer at `from` moves to `to`; one step. False (nothing changes) when either is out of range.
    bool move(std::size_t from, std::size_t to);
    // The layer `id` stands at `transform`; one `changeFrame` step (unless nothing moved).
    void commitFrame(const std::string& id, const gfx::AffineTransform& transform);
    // The canvas takes the aspect choice `setting` (none: it keeps its own); one `changeAspect` step unless
    // nothing changed.
    void commitAspect(const std::optional<foundation::CanvasSetting>& setting);
    // Every layer with `id` leaves; one step.
    void remove(const std::string& id);
    // The background becomes `shown` unless it is the form the document already holds of the same
    // colours; with `aspect` differing from the document's, the canvas takes it too. One step. Answers
    // whether the aspect changed.
    bool commitBackground(EditBackgroundSetting shown, std::optional<foundation::CanvasSetting> aspect);

    void undo();
    void redo();

    // Before the first step, which records what they set: the whole document, and the canvas's own aspect
    // (width ÷ height), which becomes the aspect choice.
    void load(EditModel model);
    void setOriginalAspect(double aspect);
    // The height of the saved picture in pixels; a setting of the save, not a step.
    void setExportHeight(double height);
    // Puts a snapshot back, limited to what a step of `kind` touched (the history's replay).
    EditDocumentChange apply(EditRecordType kind, const EditModel& snapshot, const EditHistory::IDs& ids);
    // Throws away what an open panel changed: the layers of the current step come back as new objects,
    // layers the step does not hold leave. Background and aspect stay. Answers the ids that left.
    std::vector<std::string> restoreCurrentRecord();

    // The save page took the picture at the current step.
    void markSaved() { m_savedSerial = m_history->currentSerial(); }
    // A step was taken (or undone) since the last save, or nothing was ever saved.
    bool isChangedSinceSave() const { return m_savedSerial != m_history->currentSerial(); }

private:
    void restoreOrder(const EditModel& snapshot, EditDocumentChange& change);
    void restoreFrames(const EditModel& snapshot, EditDocumentChange& change);
    void insertLayer(const EditModel& snapshot, const std::string& id, EditDocumentChange& change);
    void removeLayer(const std::string& id, EditDocumentChange& change);
    void restoreWhole(const EditModel& snapshot);
    void restoreLayers(const EditModel& snapshot, const EditHistory::IDs& ids, EditDocumentChange& change);

    Callbacks m_callbacks;
    EditModel m_model;
    std::unique_ptr<EditHistory> m_history;
    // The history's step when the save page last took the picture.
    std::optional<std::uint64_t> m_savedSerial;
};

} // namespace editor
