#pragma once

#include <gfx/Forward.h>

#include <memory>

namespace ui {

class Layer;

// Composites layer trees with Cairo through gfx::Context.
class LayerRenderer {
public:
    // Renders `layer` and its sublayers, as shown at clock time `time`
    // (presentation values), into a new premultiplied BGRA image covering the
    // layer's bounds at `scale`; the layer's own position and transform are
    // left out.
    static std::shared_ptr<gfx::Image> renderToImage(Layer& layer, double scale, double time);

    // Renders `layer` into `context`, whose current space is the layer's
    // superlayer space. With `presentation` off, model values are used.
    static void render(Layer& layer, gfx::Context& context, double scale, double time, bool presentation);

    // Renders what lies beneath `stopAt` in the tree of `layer` (presentation
    // values): painting ends where `stopAt` would begin, so it and everything
    // drawn after it are left out.
    static void renderBeneath(Layer& layer, const Layer& stopAt, gfx::Context& context, double scale,
                              double time);

private:
    struct Pass;
};

} // namespace ui
