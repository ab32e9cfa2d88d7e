#pragma once

#include <editor/EditRenderModel.h>

#include <gfx/Color.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

#include <memory>
#include <optional>
#include <vector>

namespace editor {

struct EditModel;

// What the saved picture is drawn from: the document's background and layers as values, taken on the
// main thread in a moment and drawn on any thread while editing goes on. The pictures are shared, never
// copied.
struct CompositionSnapshot {
    // The background gradient with its stops and its ends in unit canvas coordinates.
    struct Gradient {
        std::vector<gfx::Color> colors;
        gfx::Point start;
        gfx::Point end;
    };

    // The background image as the canvas shows it (uncut).
    std::shared_ptr<gfx::Image> backgroundImage;
    std::optional<Gradient> gradient;
    // Export copies of the layers, bottom first.
    std::vector<std::shared_ptr<const EditRenderModel>> layers;
    // The canvas in points.
    gfx::Size canvas;
    // Width ÷ height of the canvas, and the export height in pixels.
    double aspect{1};
    double resolution{1920};

    // The document's background (colours as its view shows them: one colour doubled, top to bottom
    // without locations; no gradient without colours), its layers, aspect and export height, on a canvas of
    // `canvas` points. Main thread.
    static CompositionSnapshot of(const EditModel& document, gfx::Size canvas);
};

} // namespace editor
