#include "LayerRendererParts.h"

#include <gfx/ImageRenderer.h>

#include <algorithm>
#include <cmath>
#include <optional>

// LayerRenderer: shadows.
namespace ui {

using namespace layer_rendering;

void LayerRenderer::Pass::drawShadow(Layer& layer, const LayerState& s) {
    gfx::Color color =
        s.shadowColor.withAlphaComponent(s.shadowColor.alpha() * std::clamp(s.shadowOpacity, 0.0, 1.0));
    bool fromPath = layer.m_shadowPath.has_value();
    bool live = !fromPath && bodyAnimating(layer);
    auto& cache = layer.m_shadowCache;
    bool matches =
        cache && cache->radius == s.shadowRadius && cache->color == color && cache->scale == scale &&
        (fromPath ? cache->path == layer.m_shadowPath
                  : !cache->path && cache->treeVersion == layer.m_treeVersion && cache->bounds == s.bounds);
    // A reduced shadow stands in only during a window frame's run of changes: at rest, and in
    // snapshots, the shadow is made at full resolution.
    const bool valid =
        matches && !((cache->reduced || cache->stretched) && (!retain || !cache->changes.in(frame)));
    if (!live && !valid && retain && cache && !matches && cache->changes.before(frame) &&
        drawStretched(layer, s))
        return;
    if (live || !valid) {
        // A shadow made anew frame after frame (the outline of a selection while it is pinched) is
        // made at a third of the resolution from the second such frame on: its cost grows with the
        // area around the shape, however thin the shape, and a blurred shadow loses nothing a moving
        // picture shows. The first frame without a change makes it at full resolution again.
        const bool changed = retain && !live && cache && !matches;
        const double madeScale = std::max(1.0, scale / 3);
        const bool reduce = changed && cache->changes.before(frame) && madeScale < scale;
        auto fresh = std::make_shared<Layer::ShadowCache>();
        fresh->radius = s.shadowRadius;
        fresh->color = color;
        fresh->scale = scale;
        fresh->path = layer.m_shadowPath;
        fresh->treeVersion = layer.m_treeVersion;
        fresh->bounds = s.bounds;
        if (cache)
            fresh->changes = cache->changes;
        if (changed)
            fresh->changes.mark(frame);
        fresh->reduced = reduce;
        if (!fromPath && !reduce)
            fresh->shape = stretchableBody(layer, s);
        const double pixelScale = reduce ? madeScale : scale;
        gfx::Rect shapeRect = fromPath ? layer.m_shadowPath->bounds() : bodyExtent(layer, s);
        if (shapeRect.isNull() || shapeRect.isEmpty())
            return;
        double margin = std::ceil(s.shadowRadius * 1.5 + 2);
        gfx::Rect area = shapeRect.insetBy(-margin, -margin);
        int pixelWidth = int(std::ceil(area.width() * pixelScale));
        int pixelHeight = int(std::ceil(area.height() * pixelScale));
        area = {area.minX(), area.minY(), pixelWidth / pixelScale, pixelHeight / pixelScale};
        auto image =
            gfx::ImageRenderer(area.size, pixelScale).shadow(s.shadowRadius, color, [&](gfx::Context& c) {
                c.translate(-area.minX(), -area.minY());
                if (fromPath) {
                    c.setFillColor(gfx::Color::black());
                    c.fillPath(*layer.m_shadowPath);
                } else {
                    Pass inner{c, pixelScale, time, presentation};
                    inner.renderBody(layer, s);
                }
            });
        if (!image)
            return;
        fresh->image = std::move(image);
        fresh->rect = area;
        if (counters) {
            ++counters->shadowsMade;
            if (reduce)
                ++counters->shadowsReduced;
        }
        // Snapshots leave the window's shadow as it is.
        if (!live && (retain || !(cache && (cache->reduced || cache->stretched))))
            cache = fresh;
        drawShadowImage(*fresh, s);
        return;
    }
    drawShadowImage(*cache, s);
}

std::optional<Layer::ShadowCache::Shape> LayerRenderer::Pass::stretchableBody(const Layer& layer,
                                                                              const LayerState& s) const {
    if (!layer.hasOwnContent() || !layer.m_sublayers.empty() || layer.m_contents || layer.m_backing ||
        layer.m_needsDisplay || layer.m_masksToBounds || layer.m_mask || paintsBounds(layer, s))
        return std::nullopt;
    auto shape = layer.stretchableShape(s);
    if (!shape)
        return std::nullopt;
    return Layer::ShadowCache::Shape{*shape, s.fillColor, s.strokeColor, s.lineWidth};
}

bool LayerRenderer::Pass::drawStretched(Layer& layer, const LayerState& s) {
    auto& cache = layer.m_shadowCache;
    if (!cache->shape || (!cache->stretch && (cache->reduced || cache->stretched)))
        return false;
    const auto shape = stretchableBody(layer, s);
    if (!shape || !shape->same(*cache->shape))
        return false;
    auto stretch = cache->stretch;
    if (!stretch) {
        // The blur reaches as far as the margin the image leaves around the shape.
        const double reach = shape->shape.corner + std::ceil(s.shadowRadius * 1.5 + 2);
        auto made = StretchedShadow::make(cache->image, cache->rect, cache->shape->shape.rect, reach);
        if (!made)
            return false;
        stretch = std::make_shared<const StretchedShadow>(std::move(*made));
    }
    if (!stretch->draw(context, shape->shape.rect, {s.shadowOffset.width, s.shadowOffset.height}))
        return false;
    auto record = std::make_shared<Layer::ShadowCache>(*cache);
    record->stretch = std::move(stretch);
    record->stretched = true;
    record->changes.mark(frame);
    record->treeVersion = layer.m_treeVersion;
    record->bounds = s.bounds;
    cache = std::move(record);
    if (counters)
        ++counters->shadowsStretched;
    return true;
}

} // namespace ui
