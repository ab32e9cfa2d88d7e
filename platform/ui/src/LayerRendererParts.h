#pragma once

#include "LayerRenderer.h"
#include "PictureInk.h"
#include "StretchedShadow.h"

#include <ui/Layer.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/MaskCache.h>

#include <cstdint>
#include <memory>
#include <optional>

// What the parts of LayerRenderer share: the caches a layer keeps, and the pass that paints a tree, whose
// drawing of kept pictures (LayerRendererPictures.cpp) and of shadows (LayerRendererShadows.cpp) lies in
// files of their own; the walk that tells what each layer covers is LayerRendererExtents.cpp.
namespace ui {

// The last two window frames (numbered per tree) in which a kept image was made anew: whether it changed
// in the frame being drawn, and in the one before, is told from them without visiting every layer at each
// frame's start.
struct KeptImageFrames {
    std::uint64_t last{0};
    std::uint64_t prior{0};
    void mark(std::uint64_t frame) {
        if (last != frame) {
            prior = last;
            last = frame;
        }
    }
    bool in(std::uint64_t frame) const { return last == frame; }
    bool before(std::uint64_t frame) const {
        return last == frame - 1 || (last == frame && prior == frame - 1);
    }
};

// The shadow image of a layer and what it was made from.
struct Layer::ShadowCache {
    std::shared_ptr<gfx::Image> image;
    gfx::Rect rect; // where the image goes, in the layer's bounds space (before the offset)
    std::optional<gfx::Path> path;
    std::uint64_t treeVersion{0};
    gfx::Rect bounds;
    double radius{0};
    gfx::Color color;
    double scale{0};
    // The window frames it was made anew in (see LayerRenderer::beginFrame).
    KeptImageFrames changes;
    // Made at a lower resolution than `scale`, for a frame of a run of changes.
    bool reduced{false};
    // What a shape that stretches (see Layer::stretchableShape) was drawn from when the image was made ...
    struct Shape {
        Layer::StretchableShape shape;
        gfx::Color fill;
        gfx::Color stroke;
        double lineWidth{0};
        bool same(const Shape& other) const {
            return shape.corner == other.shape.corner && shape.look == other.shape.look &&
                   fill == other.fill && stroke == other.stroke && lineWidth == other.lineWidth;
        }
    };
    std::optional<Shape> shape;
    // ... and the image cut to be stretched to the shape's other sizes, for the frames of a run of
    // changes of its size: drawn so, the shadow is made anew in the first frame without a change.
    std::shared_ptr<const StretchedShadow> stretch;
    bool stretched{false};
};

// The kept picture of a rasterized layer and what it was made from.
struct Layer::RasterCache {
    std::shared_ptr<gfx::Image> image; // null when the layer drew nothing there
    gfx::Point origin;                 // the device pixel of its first one
    gfx::Rect pixels;                  // the device pixels it must cover
    gfx::AffineTransform parent;       // the superlayer's space to the base space
    double scale{0};
    std::uint64_t treeVersion{0};
    std::uint64_t changeCount{0};
    std::uint64_t generation{0};
    gfx::UserInterfaceStyle style{gfx::UserInterfaceStyle::Light};
    // The window frames what it was made from changed in (see LayerRenderer::beginFrame). A layer that
    // changes frame after frame (dragged, pinched) is drawn directly: a picture made for one frame only
    // costs its buffer, its clearing and one more composite.
    KeptImageFrames changes;
    // The last frame drew the layer directly (no image); the first frame without a change makes the
    // picture again.
    bool direct{false};
    // Where the layer sat in its superlayer and how opaque it was when the picture was made, and whether
    // the picture holds all of its ink: a layer that only moves, turns or scales frame after frame (a
    // pinch) shows its picture through the change of place until it stops.
    gfx::AffineTransform placement;
    double opacity{1};
    bool whole{false};
    // Where the picture holds ink, found when it is first shown moved.
    std::shared_ptr<const PictureInk> ink;
};

namespace layer_rendering {

// The frame being drawn of the tree that holds `layer`.
std::uint64_t frameOf(const Layer& layer);

gfx::Rect gravityRect(ContentsGravity gravity, const gfx::Rect& b, gfx::Size image);

// The context of a pass that only measures (extents, coverage): it is never drawn into nor has its state
// changed, so one serves every such pass of a thread instead of a surface made for each frame's walk.
gfx::Context& measuringContext();

gfx::Path boundsShape(const LayerState& s);

} // namespace layer_rendering

struct LayerRenderer::Pass {
    gfx::Context& context;
    double scale;
    double time;
    bool presentation;
    // Painting stops on reaching this layer (see renderBeneath).
    const Layer* stopAt{nullptr};
    bool stopped{false};
    // Painting starts on reaching this layer (see renderTreeFrom): what comes before it is passed over,
    // and its superlayers only lend it their places and clips.
    const Layer* startAt{nullptr};
    bool started{true};
    // Layers painting nothing inside the clip are left out.
    bool cull{false};
    Counters* counters{nullptr};
    // Window frames keep the pictures of rasterized layers (see Layer::shouldRasterize) ...
    bool retain{false};
    // ... except inside one being drawn into its picture.
    bool insideRaster{false};
    // The target's pixels, which bound the pictures' size. Ancestors' clips apply when a picture is
    // composited, not to the picture: one that moves or changes size leaves it as it is.
    std::optional<gfx::Rect> deviceClip{};
    // Pictures made in another generation are made again (see renderTree).
    std::uint64_t generation{0};
    // What is known of the layers' ink inside the clip (see renderTree).
    const InkCheck* inks{nullptr};
    // The window frame being drawn, of the tree drawn (see LayerRenderer::beginFrame).
    std::uint64_t frame{2};

    // False when the layer is known to put no ink inside the clip, true when it is known to or not known.
    bool mayInk(const Layer& layer) const {
        if (!inks || !*inks)
            return true;
        return (*inks)(layer).value_or(true);
    }
    std::optional<bool> knownInk(const Layer& layer) const {
        if (!inks || !*inks)
            return std::nullopt;
        return (*inks)(layer);
    }

    // Whether an animation of the layer's own runs at the pass's time.
    bool animatingNow(const Layer& layer) const {
        return presentation &&
               std::any_of(layer.m_animations.begin(), layer.m_animations.end(),
                           [&](const auto& a) { return !a.stopped && a.animation->endTime() > time; });
    }

    LayerState stateOf(const Layer& layer) const {
        return presentation ? layer.presentation(time) : layer.model();
    }

    void renderLayer(Layer& layer, bool applyGeometry);

    // Draws the layer itself, not from a kept picture.
    void renderUnkept(Layer& layer, const LayerState& s, bool applyGeometry);

    // A mask that is just an image placed in its bounds.
    bool isImageMask(const Layer& mask) const;

    // True when the layer paints nothing but its contents image.
    bool onlyContents(const Layer& layer, const LayerState& s) const {
        return layer.m_contents && layer.m_sublayers.empty() && !layer.hasOwnContent() && !layer.m_backing &&
               !layer.m_needsDisplay && s.backgroundColor.alpha() <= 0 &&
               (s.borderWidth <= 0 || s.borderColor.alpha() <= 0) &&
               (s.shadowOpacity <= 0 || s.shadowColor.alpha() <= 0);
    }

    // Background, contents, custom drawing, subclass content, sublayers and
    // border, in the layer's bounds space.
    void renderBody(Layer& layer, const LayerState& s);

    // Whether a sublayer's opaque background covers every pixel of the clip, in a frame that draws them
    // all: the layer's own background there would be painted over whole. (A screen's background under a
    // canvas that fills what changed.)
    bool hiddenBySublayer(const Layer& layer) const;

    // The area the body covers, in the layer's bounds space.
    gfx::Rect bodyExtent(const Layer& layer, const LayerState& s) const;

    // Whether a window frame shows the layer from its kept picture: not while an animation runs in it.
    bool rasterizes(const Layer& layer) const {
        return layer.m_shouldRasterize && !layer.hasRunningAnimations(time) &&
               !(layer.m_mask && layer.m_mask->hasRunningAnimations(time));
    }

    // Whether the layer paints in its bounds itself (background, border, custom drawing).
    static bool paintsBounds(const Layer& layer, const LayerState& s) {
        return s.backgroundColor.alpha() > 0 || (s.borderWidth > 0 && s.borderColor.alpha() > 0) ||
               layer.m_backing || layer.m_needsDisplay;
    }

    // Whether the layer paints anything of its own, or has a shadow or mask shaped by its sublayers.
    static bool paintsItself(const Layer& layer, const LayerState& s) {
        return paintsBounds(layer, s) || layer.m_contents || layer.hasOwnContent() || layer.m_mask ||
               (s.shadowOpacity > 0 && s.shadowColor.alpha() > 0);
    }

    // Where the layer and its sublayers may put ink, in its bounds space: the painted extent without
    // the bounds of layers that paint nothing in them (a layer only holding sublayers).
    gfx::Rect inkExtent(const Layer& layer, const LayerState& s) const;

    // Shows a rasterized layer from its picture, made anew when anything it was made from changed.
    // The context is in the superlayer's space.
    void renderRasterized(Layer& layer, const LayerState& s);

    // Whether what changed since `picture` was made is only the layer's own place (its position,
    // transform or bounds origin), so that the picture, holding all of the layer, can be moved there.
    bool movesOnly(const Layer& layer, const LayerState& s, const Layer::RasterCache& picture,
                   const gfx::AffineTransform& parent, gfx::UserInterfaceStyle style) const {
        return picture.image && picture.whole && picture.treeVersion == layer.m_treeVersion &&
               picture.parent == parent && picture.scale == scale && picture.generation == generation &&
               picture.style == style && picture.opacity == s.opacity &&
               picture.placement.determinant() != 0 && s.toSuperlayer().determinant() != 0;
    }

    // The device pixels a picture of a layer covering `whole` is made over: all of them when they are
    // few (a cell partly off the screen then moves on whole), else those on the screen.
    gfx::Rect plannedPixels(const gfx::Rect& whole) const;

    // The move from `from` to `to` (superlayer spaces to the base space), in device pixels, when it is a
    // translation by whole pixels.
    std::optional<gfx::Point> wholePixelShift(const gfx::AffineTransform& from,
                                              const gfx::AffineTransform& to) const;

    bool shiftedByWholePixels(const gfx::AffineTransform& from, const gfx::AffineTransform& to) const {
        return wholePixelShift(from, to).has_value();
    }

    // Moves a kept picture with its superlayer's move by whole device pixels, when it holds every pixel
    // the layer covers there. Every sample moves by whole pixels, so the moved picture holds the pixels
    // one made there would.
    void movePicture(Layer::RasterCache& picture, const gfx::AffineTransform& parent,
                     const gfx::Rect& pixels) const;

    // The device pixels a layer just drawn may hold ink in, or `planned` when none.
    gfx::Rect drawnPixels(const Layer& layer, const LayerState& s, const gfx::AffineTransform& toPixels,
                          const gfx::Rect& planned) const {
        const gfx::Rect drawn =
            plannedPixels(toPixels.apply(s.toSuperlayer().apply(inkExtent(layer, s))).integral());
        return drawn.isNull() ? planned : drawn;
    }

    // Cuts a picture down to the pixels that may hold ink when nothing lies outside them. A layer asked
    // to draw for the first time counts its whole bounds until it has drawn (most draw nothing), so
    // its picture can be far larger than its ink, and every frame would composite the empty part.
    static void keepInk(Layer::RasterCache& picture);

    // True while an animation changes what the layer's body looks like (its
    // own placement, opacity and shadow do not).
    bool bodyAnimating(const Layer& layer) const;

    // Everything the layer paints (body, shadow, cut by the mask), in its bounds space.
    gfx::Rect paintedExtent(const Layer& layer, const LayerState& s) const;

    void drawShadow(Layer& layer, const LayerState& s);

    // The shape the layer's body is, when it is nothing but a shape that stretches.
    std::optional<Layer::ShadowCache::Shape> stretchableBody(const Layer& layer, const LayerState& s) const;

    // Draws the shadow of a shape that changes only its size frame after frame by stretching the image
    // made at the start of the run; false when it cannot be.
    bool drawStretched(Layer& layer, const LayerState& s);

    void drawShadowImage(const Layer::ShadowCache& shadow, const LayerState& s) {
        if (!shadow.image)
            return;
        context.drawImage(*shadow.image, shadow.rect.offsetBy(s.shadowOffset.width, s.shadowOffset.height));
    }
};

} // namespace ui
