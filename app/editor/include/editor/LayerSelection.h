#pragma once

#include <editor/ActionViewOptions.h>

#include <memory>
#include <optional>

namespace editor {

class EditRenderView;

// What the editor's components ask of the selection frame's side: selecting a layer with its corner buttons
// and the actions on the selected layer. Main thread.
class LayerSelection {
public:
    virtual ~LayerSelection() = default;

    // The corner buttons for `view` (none: a frame without buttons).
    virtual std::optional<ActionViewOptions>
    makeOperationButtons(const std::shared_ptr<EditRenderView>& view) = 0;
    // Gives `view` the frame with its buttons, without the pulse.
    virtual void reselect(const std::shared_ptr<EditRenderView>& view) = 0;
    // A panel closed: the selection's frame and buttons are brought up to date.
    virtual void panelDidClose() = 0;

    virtual void deleteRenderView(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void replaceLayer(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void cutoutLayer(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void editTextLayer(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void flipSelectedLayer(const std::shared_ptr<EditRenderView>& view) = 0;
};

} // namespace editor
