#pragma once

#include <foundation/CanvasSetting.h>

#include <gfx/Color.h>
#include <ui/IndexPath.h>

#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace panels {
class BackgroundSettingsView;
struct ColorModel;
} // namespace panels

namespace editor {

class CanvasLayers;
class EditDocument;
class EditorScreen;
class EditorViews;
class Eyedropper;
class LayerList;
class LayerSelection;

// The editor's background sheet: each choice previews on the canvas background at once, photos come through
// the photo picker and the crop screen, and confirm keeps what the canvas shows as one undo step while
// cancel puts the document's background, aspect and layers back. Main thread.
class BackgroundSheet {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        CanvasLayers& canvas;
        LayerList& layerList;
        LayerSelection& selection;
        Eyedropper& eyedropper;
    };
    explicit BackgroundSheet(Uses uses) : m_uses(uses) {}

    // Opens the sheet over the canvas (the layer list folds first).
    void showBackgroundSettings();
    // A new sheet below the visible area, `minHeight` tall, wired to the editor (held weakly).
    std::shared_ptr<panels::BackgroundSettingsView> makeBackgroundSettingsView(double minHeight);
    // The sheet's opening selection and eyedropper colour, from the document's background.
    void applyBackgroundPanelDefaults(panels::BackgroundSettingsView& panel);
    // Shows a choice of the sheet on the canvas: the image, else the colour model's colours.
    void previewBackground(std::shared_ptr<gfx::Image> image,
                           const std::optional<panels::ColorModel>& colorModel);
    // The photo picker, then the crop screen; the crop becomes the sheet's photo choice.
    void openBackgroundPhotoPicker(const std::shared_ptr<panels::BackgroundSettingsView>& panel);
    // The crop screen on `image`; a confirmed crop goes to `onCropped` and onto the canvas, and a fixed
    // ratio chosen there becomes the canvas aspect at once.
    void openBackgroundImageCrop(std::shared_ptr<gfx::Image> image,
                                 const std::shared_ptr<panels::BackgroundSettingsView>& panel,
                                 std::function<void(std::shared_ptr<gfx::Image>)> onCropped);
    // The eyedropper's colour as the canvas background.
    void applyPickedBackgroundColor(const gfx::Color& color);
    // The document's background becomes what the canvas shows (and its aspect `cropAspect` when one was
    // chosen while cropping); one `changeBackground` step unless nothing changed.
    void commitBackground(std::optional<ui::IndexPath> selectedIndexPath,
                          std::optional<foundation::CanvasSetting> cropAspect);
    // Closes the sheet and puts the document's background, aspect and layers back on the canvas.
    void cancelBackgroundSettings(const std::shared_ptr<panels::BackgroundSettingsView>& panel);
    // The document's background on the canvas.
    void applyDocumentBackground();
    // Slides the sheet away (0.25 s) and gives the selection frame its buttons back.
    void closeBackgroundSettings(const std::shared_ptr<panels::BackgroundSettingsView>& panel);

    // The open sheet.
    std::weak_ptr<panels::BackgroundSettingsView> backgroundSettingsView;
    // Whether the canvas shows a colour from the eyedropper (rather than one of the sheet's colours).
    bool isPaletteBackgroundColor{false};

private:
    Uses m_uses;
};

} // namespace editor
