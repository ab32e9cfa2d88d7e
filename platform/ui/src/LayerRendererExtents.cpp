#include "LayerRendererParts.h"

#include <algorithm>
#include <cmath>
#include <optional>

// LayerRenderer: what each layer of a tree covers, as a window frame shows it.
namespace ui {

using namespace layer_rendering;

// Walks a tree as a window frame shows it, telling what each layer covers (see visitExtents).
struct LayerRenderer::ExtentWalk {
    explicit ExtentWalk(double time) : pass{measuringContext(), 1, time, true} {}

    // The extent helpers of a pass need a context only to draw; none is drawn into here.
    Pass pass;

    // Whether the layer samples images (its contents, a mask, or a group holding such): drawn in
    // part, the resampling could start elsewhere and round differently, so it is drawn whole.
    bool resamples(const Layer& layer, const LayerState& s) const {
        if (layer.m_contents || layer.m_mask)
            return true;
        if (s.opacity >= 1)
            return false;
        return std::any_of(layer.m_sublayers.begin(), layer.m_sublayers.end(), [&](const auto& sublayer) {
            return !sublayer->isHidden() && resamples(*sublayer, pass.stateOf(*sublayer));
        });
    }

    // Where the layer's background hides what lies beneath it: a plain opaque colour, drawn straight onto
    // the frame (no group of a translucent or masked superlayer on the way), upright, its rounded corners
    // left out.
    static gfx::Rect opaqueArea(const Layer& layer, const LayerState& s, const gfx::AffineTransform& toRoot,
                                const gfx::Rect& clip) {
        // A colour of the appearance is opaque when it is in either.
        const auto opaque = [](const gfx::Color& colour) {
            const bool plain =
                colour.kind() == gfx::Color::Kind::Rgb || colour.kind() == gfx::Color::Kind::Grey;
            return plain && colour.alpha() >= 1;
        };
        const gfx::Color& colour = s.backgroundColor;
        const bool covers = colour.isDynamic() ? opaque(colour.resolved(gfx::UserInterfaceStyle::Light)) &&
                                                     opaque(colour.resolved(gfx::UserInterfaceStyle::Dark))
                                               : opaque(colour);
        if (!covers || s.opacity < 1 || layer.m_mask || toRoot.b != 0 || toRoot.c != 0 || !(toRoot.a > 0) ||
            !(toRoot.d > 0))
            return gfx::Rect::null();
        // A rounded corner leaves out less than 0.3 of its radius along each edge.
        const double corner = std::max(0.0, s.cornerRadius) * 0.3;
        const gfx::Rect inner = s.bounds.standardized().insetBy(corner, corner);
        if (inner.isNull() || inner.isEmpty())
            return gfx::Rect::null();
        const gfx::Rect shown = toRoot.apply(inner);
        return clip.isNull() ? shown : shown.intersection(clip);
    }

    // Where a walk stands on reaching a layer: its space in the root's, what its superlayers clip it to
    // (null: nothing), whether a rasterized superlayer keeps it in a picture, whether its superlayers
    // paint it straight onto the frame (no group of a translucent or masked one), and whether one of them
    // animates.
    struct Place {
        gfx::AffineTransform toRoot;
        gfx::Rect clip{gfx::Rect::null()};
        bool kept{false};
        bool solid{true};
        bool underAnimation{false};
    };

    // A rasterized layer goes back pixel for pixel from its picture, which is made whole: a frame may
    // draw any part of it.
    void walk(const Layer& layer, Place place, const ExtentVisitor& visit) {
        if (layer.isHidden())
            return;
        const LayerState s = pass.stateOf(layer);
        if (s.opacity <= 0.001)
            return;
        const bool rasterized = pass.rasterizes(layer);
        const auto& picture = layer.m_rasterCache;
        // One changed in the last frame may be drawn directly in this one, as any other layer.
        place.kept = place.kept ||
                     (rasterized && !(picture && (picture->direct || picture->changes.before(pass.frame))));
        const gfx::Rect extent = pass.inkExtent(layer, s);
        // Its own animations only: a sublayer's are the sublayer's.
        const bool animating =
            pass.animatingNow(layer) || (layer.m_mask && layer.m_mask->hasRunningAnimations(pass.time));
        if (!extent.isNull()) {
            gfx::Rect shown = place.toRoot.apply(extent);
            if (!place.clip.isNull())
                shown = shown.intersection(place.clip);
            if (!shown.isNull())
                visit(layer, shown,
                      Extent{animating, !place.kept && resamples(layer, s),
                             (rasterized && picture && picture->direct) ||
                                 (layer.m_shadowCache &&
                                  (layer.m_shadowCache->reduced || layer.m_shadowCache->stretched)),
                             pass.paintsItself(layer, s),
                             place.solid ? opaqueArea(layer, s, place.toRoot, place.clip) : gfx::Rect::null(),
                             place.underAnimation});
        }
        if (layer.m_masksToBounds) {
            const gfx::Rect bounds = place.toRoot.apply(s.bounds.standardized());
            place.clip = place.clip.isNull() ? bounds : place.clip.intersection(bounds);
            if (place.clip.isNull())
                return;
        }
        place.solid = place.solid && s.opacity >= 1 && !layer.m_mask;
        place.underAnimation = place.underAnimation || animating;
        const gfx::AffineTransform toRoot = place.toRoot;
        for (auto& sublayer : layer.m_sublayers) {
            if (sublayer->isHidden())
                continue;
            place.toRoot = pass.stateOf(*sublayer).toSuperlayer().concatenating(toRoot);
            walk(*sublayer, place, visit);
        }
    }

    Place rootPlace(const Layer& root) const {
        const LayerState s = pass.stateOf(root);
        return {gfx::AffineTransform::translation(-s.bounds.origin.x, -s.bounds.origin.y)};
    }
};

void LayerRenderer::visitExtents(Layer& root, double time, const ExtentVisitor& visit) {
    ExtentWalk walk(time);
    walk.pass.frame = frameOf(root);
    walk.walk(root, walk.rootPlace(root), visit);
}

bool LayerRenderer::visitSubtreeExtents(const Layer& root, const Layer& top, double time,
                                        const ExtentVisitor& visit) {
    ExtentWalk walk(time);
    walk.pass.frame = frameOf(root);
    std::vector<const Layer*> chain;
    for (const Layer* layer = top.m_superlayer; layer; layer = layer->m_superlayer)
        chain.push_back(layer);
    if (chain.empty() || chain.back() != &root)
        return false;
    ExtentWalk::Place place = walk.rootPlace(root);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Layer& layer = **it;
        if (layer.isHidden() || layer.m_mask || layer.m_shouldRasterize || walk.pass.animatingNow(layer))
            return false;
        const LayerState s = walk.pass.stateOf(layer);
        // Drawn as a group, or casting a shadow shaped by its sublayers, it changes with them.
        if (s.opacity < 1 || (s.shadowOpacity > 0 && s.shadowColor.alpha() > 0))
            return false;
        if (&layer != &root)
            place.toRoot = s.toSuperlayer().concatenating(place.toRoot);
        if (layer.m_masksToBounds) {
            const gfx::Rect bounds = place.toRoot.apply(s.bounds.standardized());
            place.clip = place.clip.isNull() ? bounds : place.clip.intersection(bounds);
            if (place.clip.isNull())
                return false;
        }
    }
    place.toRoot = walk.pass.stateOf(top).toSuperlayer().concatenating(place.toRoot);
    walk.walk(top, place, visit);
    return true;
}

} // namespace ui
