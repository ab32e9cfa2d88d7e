#pragma once

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/TextField.h>
#include <ui/View.h>

#include <gfx/Image.h>

#include <memory>

namespace host {
class HeadlessHost;
}

// The editor's canvas as the photo screens show it: a 390×500-point clipped canvas over a
// patterned backdrop, a photo aspect-filled in it and masked by a 512×384 mask image, a cursor
// shape above, and a text field below the canvas.
struct CanvasScreen {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::View> canvas;
    std::shared_ptr<ui::Layer> photo;
    std::shared_ptr<ui::Layer> mask;
    std::shared_ptr<ui::ShapeLayer> cursor;
    std::shared_ptr<ui::TextField> field;

    // A photo-like opaque image: smooth colour with fine stripes and noise.
    static std::shared_ptr<gfx::Image> makePhoto(int width, int height);
    // A soft round mask, A8, with a seed-dependent stroke painted into it.
    static std::shared_ptr<gfx::Image> makeMask(int width, int height, int stroke);

    static CanvasScreen make(host::HeadlessHost& host, std::shared_ptr<gfx::Image> photo);
    // The photo layer shown at `zoom` times its fill size, moved by `offset` points.
    void place(double zoom, gfx::Point offset);
};
