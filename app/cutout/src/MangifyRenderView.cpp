/*
 * Draws an enlarged part of another view, centred on a chosen point. The setters only store
 * values, so a redraw has to be requested separately.
 */
#include <cutout/MangifyRenderView.h>

#include <ui/Layer.h>
#include <ui/LayerState.h>

#include <gfx/Context.h>

namespace cutout {

void MangifyRenderView::setRenderView(const std::shared_ptr<ui::View>& view) {
    m_renderView = view;
}

void MangifyRenderView::setRenderPoint(gfx::Point point) {
    m_renderPoint = point;
}

void MangifyRenderView::setBgColor(const gfx::Color& color) {
    m_bgColor = color;
}

void MangifyRenderView::setZoomScale(double scale) {
    m_zoomScale = scale;
}

void MangifyRenderView::draw(gfx::Context& context, const gfx::Rect&) {
    const gfx::Rect area = bounds();
    context.setFillColor(m_bgColor.resolved(traitCollection().userInterfaceStyle));
    context.fillRect(area);
    // The shifts and the scale put the render point in the middle. With a 100 by 100 area, zoom 2
    // and render point (30, 40), source point (35, 40) lands at (60, 50).
    context.translate(area.size.width / 2, area.size.height / 2);
    context.scale(m_zoomScale, m_zoomScale);
    // The source is held weakly; once it is gone only the background is drawn.
    auto source = m_renderView.lock();
    if (!source)
        return;
    context.translate(-m_renderPoint.x, -m_renderPoint.y);
    // A layer renders into its superlayer's space; undo its placement so the view's own coordinates apply.
    auto& layer = *source->layer();
    context.concat(layer.model().toSuperlayer().inverted());
    layer.render(context);
}

} // namespace cutout
