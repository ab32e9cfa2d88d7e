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

private:
    struct Pass;
};

} // namespace ui
