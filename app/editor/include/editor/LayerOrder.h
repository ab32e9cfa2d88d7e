#pragma once

#include <editor/EditSortViewDelegate.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace help {
class BreatheAnimationView;
}

namespace editor {

class EditRenderModel;
class EditRenderView;
class EditSortView;
class CanvasLayers;
class EditDocument;
class EditorScreen;
class EditorViews;
class LayerBar;
class LayerSelection;

// The stacking order of the editor's layers: the floating layer list (when it shows, its first-use guide and
// help page), and the moves of the layer bar and of the list. Canvas, document and list always change
// together, each change one undo step. The list's delegate. Main thread.
class LayerOrder : public EditSortViewDelegate, public std::enable_shared_from_this<LayerOrder> {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        CanvasLayers& canvas;
        LayerBar& layerBar;
        LayerSelection& selection;
    };
    explicit LayerOrder(Uses uses) : m_uses(uses) {}

    // Makes the (hidden) layer list; once, at the end of set-up.
    void setupSortView();
    // The list shows `models` (top layer first) and fits them; it hides when fewer than 2 remain.
    void reloadSortView(std::vector<std::shared_ptr<EditRenderModel>> models);
    // Shown with 2 or more layers while nothing is selected; collapsed while a layer is selected or on
    // `collapse`; then the guide rule.
    void updateSortView(bool collapse);
    // The pulsing guide over the list until the user first opens it.
    void updateLayerGuide();
    // The list at x = 20, its bottom edge 20 points above the root bar; the guide on its centre.
    void placeSortView();

    // One step up or down in the stacking order (one undo step); nothing at the top or bottom.
    void moveLayerUp(const std::shared_ptr<EditRenderView>& view);
    void moveLayerDown(const std::shared_ptr<EditRenderView>& view);
    // A row dropped in the list: the layer at canvas position `from` goes to `to`; one step.
    void moveLayer(std::size_t from, std::size_t to);
    // A row tapped in the list: its layer is selected with a pulse.
    void selectLayer(std::size_t listIndex);
    // The list is about to open: the guide goes for good; the first time the help page shows instead
    // and the answer is false.
    bool layerListDidExpand();

    void sortViewDidSelect(int row) override;
    void sortViewDidMove(int from, int to) override;
    bool sortViewShouldExpand() override;

    // The floating layer list and its first-use guide.
    std::shared_ptr<EditSortView> sortView;
    std::shared_ptr<help::BreatheAnimationView> layerSortTapGuideView;
    // Whether the guide may show on this document (set once the user has a subject of their own).
    bool canShowTapGuideView{false};

private:
    Uses m_uses;
};

} // namespace editor
