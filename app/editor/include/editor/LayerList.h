#pragma once

#include <memory>
#include <vector>

namespace editor {

class EditRenderModel;
class EditRenderView;

// What the editor's components ask of the floating layer list and the stacking order. Main thread.
class LayerList {
public:
    virtual ~LayerList() = default;

    // The list shows `models` (top layer first); it hides when fewer than 2 remain.
    virtual void reloadSortView(std::vector<std::shared_ptr<EditRenderModel>> models) = 0;
    // Shown with 2 or more layers while nothing is selected; collapsed while a layer is selected or on
    // `collapse`.
    virtual void updateSortView(bool collapse) = 0;
    // The list folds (a panel or another screen is about to open).
    virtual void collapseLayerList() = 0;
    // The list's first-use guide may show on this document (the user has a subject of their own).
    virtual void allowLayerGuide() = 0;
    // One step up or down in the stacking order (one undo step).
    virtual void moveLayerUp(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void moveLayerDown(const std::shared_ptr<EditRenderView>& view) = 0;
};

} // namespace editor
