#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace cutout {
struct CutoutStyleModel;
}
namespace gfx {
class Image;
}
namespace text {
struct TextModel;
}

namespace editor {

class CutoutImageRenderView;
class EditRenderModel;
class EditRenderView;
class CanvasLayers;
class EditDocument;
class EditorScreen;
class EditorViews;
class LayerBar;
class LayerList;
class LayerSelection;
class StickerRenderView;
class TextRenderView;

// Adding layers to the editor's canvas: a duplicate of the selected layer, a new text, sticker or photo. Each
// lands at its place and size, is selected and goes into the document with one step. Main thread.
class NewLayers {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        CanvasLayers& canvas;
        LayerList& layerList;
        LayerBar& layerBar;
        LayerSelection& selection;
    };
    explicit NewLayers(Uses uses) : m_uses(uses) {}

    // A copy of `view` directly above it, 4 points right of and below it on the canvas; selected, one step.
    void duplicateLayer(const std::shared_ptr<EditRenderView>& view);
    // Open the text screen, the sticker picker or the photo picker; what comes back is added with one step.
    void addText();
    void addSticker();
    void addPhoto();
    // Make a new layer view, place and select it (a photo only with `select`); the document is left to
    // insertModel. None without a text, or for a picture without pixels.
    std::shared_ptr<TextRenderView> addTextLayer(const std::optional<text::TextModel>& text);
    std::shared_ptr<StickerRenderView> addStickerLayer(const std::shared_ptr<gfx::Image>& image,
                                                       const std::optional<std::string>& name);
    std::shared_ptr<CutoutImageRenderView> addCutoutLayer(const cutout::CutoutStyleModel& source,
                                                          bool select);
    // Puts `model` into the document at `index` (appended without one) and records one step.
    void insertModel(const std::shared_ptr<EditRenderModel>& model, std::optional<std::size_t> index);

    // The sticker picker's section to open on: the one the last sticker came from.
    int stickerSelectSection{0};

private:
    // A new layer's view on the canvas: above the topmost template subject, else on top.
    void placeNewLayer(const std::shared_ptr<EditRenderView>& view);
    // A new sticker or photo fits 60 % of the canvas, centred.
    void fitNewLayer(EditRenderView& view);

    Uses m_uses;
};

} // namespace editor
