#pragma once

#include <core/DispatchQueue.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <functional>
#include <memory>

namespace gfx {
class Image;
}
namespace ui {
class Button;
class View;
} // namespace ui

namespace editor {

class EditDocument;
class EditorScreen;
class EditorViews;
class LayerList;
class ExportBufferPool;

// The editor's save: the export-size menu (shown instead of the first save), the picture drawn from a
// snapshot of the document off the main queue, the save page, and the report of what the saved picture
// uses. Main thread unless said.
class SaveFlow {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        LayerList& layerList;
    };
    explicit SaveFlow(Uses uses);
    ~SaveFlow();

    // The top bar's export-size button: the menu, whose choice becomes the document's export height.
    void showResolutionMenu(ui::Button& sender);
    // The save button: the picture is drawn on another queue while a spinner shows, then the save page
    // opens with it. Nothing while a save is under way.
    void saveContent(ui::Button& sender);
    // Before the first save: shows the export-size menu instead and answers true.
    bool showResolutionHintIfNeeded(const std::shared_ptr<ui::View>& from);
    // Reports which features the saved picture uses: background, canvas, texts, stickers, resolution and
    // shapes at once; the layers' edits afterwards on the global queue, from a copy of the document.
    void logSaveEvents();
    // Runs the report of the layers' edits; empty: on the global queue. Tests hold the work here.
    std::function<void(std::function<void()>)> dispatchEditEvents;

    // Makes the buffer of the next picture ready off the main thread, at the document's export size
    // (nothing when one of that size is ready or being made).
    void prepareExport();
    // Where the pictures are drawn; freed with the editor (an export under way holds it until it ends).
    const std::shared_ptr<ExportBufferPool>& exportBuffers() const { return m_exportBuffers; }

    // The pixel rectangle of an image of `size` points at `scale` cut to `aspect`, centred.
    static gfx::Rect backgroundCropRect(gfx::Size size, double scale, double aspect);
    // The background image cut to `aspect`; the whole image when it cannot be cut. Any thread.
    static std::shared_ptr<gfx::Image> croppedBackground(const std::shared_ptr<gfx::Image>& image,
                                                         double aspect);

private:
    // The queue the saved picture is drawn on: never the main one.
    static core::DispatchQueue exportQueue();
    // The drawn picture goes to the save page (nothing when none could be drawn).
    void exportFinished(std::shared_ptr<gfx::Image> image);

    Uses m_uses;
    bool m_isExporting{false};
    std::weak_ptr<ui::View> m_exportSpinner;
    std::shared_ptr<ExportBufferPool> m_exportBuffers;
};

} // namespace editor
