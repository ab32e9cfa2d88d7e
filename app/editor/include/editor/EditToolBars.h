#pragma once

#include <memory>
#include <vector>

namespace panels {
class DynamicEditBarView;
struct EditBarItem;
} // namespace panels
namespace ui {
class Constraint;
}

namespace editor {

class CutoutImageRenderView;
class EditRenderView;
class EditorScreen;
class EditorTools;
class EditorViews;
class LayerList;
class LayerSelection;

// The editor's two tool bars: the main bar with the tools for the whole canvas, and the layer bar that
// slides up over it with the selected layer's tools. Main thread.
class EditToolBars {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditorViews& views;
        EditorScreen& screen;
        LayerList& layerList;
        LayerSelection& selection;
        EditorTools& tools;
    };
    explicit EditToolBars(Uses uses) : m_uses(uses) {}

    // Fills the main bar: canvas size, background, text, sticker, add photo; once, during set-up.
    void setupEditBar();
    // The selected layer's tools, by its kind and its place in the stack.
    std::vector<panels::EditBarItem> layerBarItems(const std::shared_ptr<EditRenderView>& view);
    // Slides the layer bar in for `view` (refilled) or, for none, away.
    void updateLayerBar(const std::shared_ptr<EditRenderView>& view);
    // The layer bar's tools for `view` again, when the bar exists.
    void refillLayerBar(const std::shared_ptr<EditRenderView>& view);
    // The add-photo tool accepts touches while fewer than 6 different photos are on the canvas.
    void updateAddPhotoItem();
    // The cut-out layer views showing the same photo as `view` (its copies and their source), itself too.
    std::vector<std::shared_ptr<CutoutImageRenderView>>
    sameSourceCutoutViews(const std::shared_ptr<EditRenderView>& view) const;

    // The selected layer's tool bar while it exists (its superview owns it).
    std::weak_ptr<panels::DynamicEditBarView> weakBarView;

private:
    Uses m_uses;
    // The layer bar's top edge: 0 at rest, its height while it is away.
    std::weak_ptr<ui::Constraint> m_layerBarTop;
};

} // namespace editor
