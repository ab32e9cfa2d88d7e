#pragma once

#include <memory>
#include <span>

namespace gfx {
class Image;
}
namespace ui {
class GradientLayer;
class View;
} // namespace ui

namespace editor {

struct CompositionSnapshot;
class ExportBufferPool;

// The saved picture: a ⌊width⌋ × ⌊height⌋ pixel bitmap (scale 1) holding the background gradient when
// the layer is shown (its unit points scaled to the bitmap, as the canvas shows them; end colours not
// extended), the background image stretched over the whole bitmap, then each layer view that draws
// itself for export, bottom first (the views span the canvas). Opaque when the image has no alpha or a
// shown gradient has only opaque colours; translucent otherwise. A layer that leaves the drawing in error
// (after which nothing drawn would show) is left out, and the others kept. None for a size without pixels.
// Main thread (layer views draw at full resolution; it takes a while).
std::shared_ptr<gfx::Image> renderComposition(const std::shared_ptr<gfx::Image>& image,
                                              const ui::GradientLayer* gradient,
                                              std::span<const std::shared_ptr<ui::View>> views, double width,
                                              double height);
// The same picture drawn from a snapshot: ⌊aspect × resolution⌋ × ⌊resolution⌋ pixels, the gradient, then
// `background` (the snapshot's image cut to the canvas, or none) over the whole bitmap, then each layer,
// bottom first. Drawn into a buffer from `buffers` when given (the ready one when it has the size). Any
// thread.
std::shared_ptr<gfx::Image> renderComposition(const CompositionSnapshot& snapshot,
                                              const std::shared_ptr<gfx::Image>& background,
                                              ExportBufferPool* buffers = nullptr);

} // namespace editor
