#pragma once

#include <memory>

namespace foundation {
struct CanvasSetting;
}
namespace ui {
class Constraint;
}

namespace editor {

class AspectSettingsView;
class CanvasLayers;
class EditDocument;
class EditorScreen;
class EditorViews;
class LayerList;
class LayerSelection;

// The editor's canvas aspect panel: each choice shows on the canvas at once; confirm writes it into the
// document with one step, cancel puts the committed aspect back. Main thread.
class CanvasAspectPanel {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        CanvasLayers& canvas;
        LayerList& layerList;
        LayerSelection& selection;
    };
    explicit CanvasAspectPanel(Uses uses) : m_uses(uses) {}

    // Slides the panel up over the bottom area (the layer list folds first); the editor is in panel mode.
    void showCanvasSettings();
    // A new panel below the visible area, `height` tall, showing the document's aspect, wired to the
    // editor (held weakly).
    std::shared_ptr<AspectSettingsView> makeAspectSettingsView(double height);
    // Slides `panel` away and gives the selection frame its buttons back.
    void hideCanvasSettings(const std::shared_ptr<AspectSettingsView>& panel);

    // The bottom constraint of the open panel.
    std::weak_ptr<ui::Constraint> canvasSettingsBottom;

private:
    // Whether the strip may select `option`; applies it to the canvas (the custom ratio after its dialog).
    bool aspectChanged(const foundation::CanvasSetting& option,
                       const std::weak_ptr<AspectSettingsView>& panel);
    // The committed choice's aspect back on the canvas, without rescaling the layers.
    void restoreCanvasAspect();

    Uses m_uses;
};

} // namespace editor
