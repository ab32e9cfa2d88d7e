#pragma once

#include <gfx/Forward.h>
#include <gfx/Rect.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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

    // The pixel whose centre is `point` (in the layer's bounds space) of `layer` and its sublayers
    // rendered at `scale` (presentation values at `time`): premultiplied, bytes B, G, R, A. Layers
    // away from the point are not drawn.
    static std::array<std::uint8_t, 4> renderPixel(Layer& layer, gfx::Point point, double scale, double time);

    // Renders `layer` into `context`, whose current space is the layer's
    // superlayer space. With `presentation` off, model values are used.
    static void render(Layer& layer, gfx::Context& context, double scale, double time, bool presentation);

    // Renders what lies beneath `stopAt` in the tree of `layer` (presentation
    // values): painting ends where `stopAt` would begin, so it and everything
    // drawn after it are left out.
    static void renderBeneath(Layer& layer, const Layer& stopAt, gfx::Context& context, double scale,
                              double time);

    // What a render drew.
    struct Counters {
        int layersDrawn{0};
        // Contents images drawn.
        int contentsDrawn{0};
        // Pictures of rasterized layers made anew.
        int rasterized{0};
        // Shadows made at a reduced resolution (a layer changing frame after frame).
        int shadowsReduced{0};
        // Shadow images made (blurred) anew.
        int shadowsMade{0};
        // Shadows of a shape changing its size frame after frame, stretched from the image made at the
        // start of the run.
        int shadowsStretched{0};
        // Rasterized layers shown from a picture moved to their new place (a layer that only moves, turns
        // or scales frame after frame).
        int picturesMoved{0};
        // Rasterized layers drawn directly, their pictures made again in the first frame without a change.
        int drawnDirectly{0};
        // Backgrounds left out under a sublayer's opaque one.
        int backgroundsLeftOut{0};
    };

    // Renders the tree of `root` as the window shows it (presentation values at `time`, the root's
    // own position left out) into `context`, skipping layers that paint nothing inside the clip.
    // Rasterized layers show their kept pictures; those kept from another `generation` are made anew
    // (the window changes it when what it draws from may have changed unseen, as a finished image level).
    // A rasterized layer whose picture would be made anew in consecutive frames (what it shows changes
    // frame after frame) is drawn directly instead, until the first frame in which it does not change
    // makes its picture again.
    // `inks`, when given, tells for a layer of the tree whether it and its sublayers may put ink inside the
    // clip (nullopt: not known, worked out as without it), so that the pass need not work out each
    // layer's extent.
    using InkCheck = std::function<std::optional<bool>(const Layer&)>;
    static void renderTree(Layer& root, gfx::Context& context, double scale, double time, Counters* counters,
                           std::uint64_t generation, const InkCheck& inks = {});
    // What renderTree paints before `stopAt` (a layer of the tree): what lies beneath it, and beneath
    // everything painted after it, inside the clip.
    static void renderTreeBeneath(Layer& root, const Layer& stopAt, gfx::Context& context, double scale,
                                  double time, Counters* counters, std::uint64_t generation,
                                  const InkCheck& inks = {});
    // What renderTree paints from `from` (a layer of the tree) on, over a context that holds what
    // renderTreeBeneath paints before it: its superlayers lend it their places and clips and paint only
    // what comes after it (borders). They must draw straight onto the context (no group of a
    // translucent or masked layer, no shadow shaped by sublayers, no kept picture), as those of an
    // animation that visitSubtreeExtents visits do.
    static void renderTreeFrom(Layer& root, const Layer& from, gfx::Context& context, double scale,
                               double time, Counters* counters, std::uint64_t generation,
                               const InkCheck& inks = {});

    // Whether rendering the tree of `root` as renderTree does (at `scale`, presentation values at
    // `time`) paints an opaque background over every pixel of a frame `pixels` in size, so that what
    // the frame held there before does not show.
    static bool paintsOverAll(Layer& root, gfx::Size pixels, double scale, double time);

    // Starts a window frame of the tree of `root`: the tree's frames are counted, and its rasterized
    // layers' pictures and its shadows note the frames they were made anew in, so that what changed in the
    // frame before is told without visiting the tree. Once per frame, before visitExtents and renderTree.
    static void beginFrame(Layer& root);

    // Visits every layer the tree of `root` paints (presentation values at `time`), with the
    // rectangle, in the root's bounds space, that it and its sublayers may put ink in (cut by the
    // layers that clip them), and:
    struct Extent {
        // whether an animation of its own changes it now;
        bool animating{false};
        // whether it resamples images, so that a frame redraws all of it or none;
        bool whole{false};
        // whether it must be drawn again although nothing in it changed: drawn directly in the last
        // frame, it is shown from its picture again; its shadow was made at a reduced resolution.
        bool redraw{false};
        // whether it paints anything itself; one holding only sublayers moves where its rectangle
        // covers only as they move, and they tell that themselves.
        bool ownInk{true};
        // where, in the root's bounds space, it paints an opaque colour over all that lies beneath it
        // (null when nowhere): what it covers there cannot be seen.
        gfx::Rect opaque{gfx::Rect::null()};
        // whether a superlayer of it has an animation running: it moves with that one.
        bool underAnimation{false};
    };
    using ExtentVisitor = std::function<void(const Layer&, const gfx::Rect&, Extent)>;
    static void visitExtents(Layer& root, double time, const ExtentVisitor& visit);
    // Visits the layer `top` of the tree of `root` and its sublayers as visitExtents does, when what they
    // cover can be told without the rest of the tree: false (nothing visited) when a superlayer on the way
    // is hidden, masked, rasterized, animated, translucent or casts a shadow (each of which makes it
    // change with its sublayers), or `top` is not in the tree.
    static bool visitSubtreeExtents(const Layer& root, const Layer& top, double time,
                                    const ExtentVisitor& visit);

private:
    static void renderTreeSpan(Layer& root, gfx::Context& context, double scale, double time,
                               Counters* counters, std::uint64_t generation, const InkCheck& inks,
                               const Layer* from, const Layer* until);
    struct Pass;
    struct ExtentWalk;
};

} // namespace ui
