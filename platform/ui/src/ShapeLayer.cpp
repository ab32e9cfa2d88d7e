#include <ui/ShapeLayer.h>

#include <algorithm>

#include "PathTrimming.h"

#include <gfx/Context.h>

namespace ui {

void ShapeLayer::setPath(gfx::Path path) {
    if (m_path == path)
        return;
    m_path = std::move(path);
    setNeedsComposite();
}

void ShapeLayer::setFillColor(const gfx::Color& color) {
    changeModel("fillColor", [&](LayerState& s) { s.fillColor = color; });
}

void ShapeLayer::setFillRule(gfx::FillRule rule) {
    if (m_fillRule != rule)
        ++m_lookVersion;
    m_fillRule = rule;
    setNeedsComposite();
}

void ShapeLayer::setStrokeColor(const gfx::Color& color) {
    changeModel("strokeColor", [&](LayerState& s) { s.strokeColor = color; });
}

void ShapeLayer::setLineWidth(double width) {
    changeModel("lineWidth", [&](LayerState& s) { s.lineWidth = width; });
}

void ShapeLayer::setLineCap(gfx::LineCap cap) {
    if (m_lineCap != cap)
        ++m_lookVersion;
    m_lineCap = cap;
    setNeedsComposite();
}

void ShapeLayer::setLineJoin(gfx::LineJoin join) {
    if (m_lineJoin != join)
        ++m_lookVersion;
    m_lineJoin = join;
    setNeedsComposite();
}

void ShapeLayer::setMiterLimit(double limit) {
    if (m_miterLimit != limit)
        ++m_lookVersion;
    m_miterLimit = limit;
    setNeedsComposite();
}

void ShapeLayer::setLineDashPattern(std::vector<double> pattern) {
    if (m_dashPattern != pattern)
        ++m_lookVersion;
    m_dashPattern = std::move(pattern);
    setNeedsComposite();
}

void ShapeLayer::setLineDashPhase(double phase) {
    if (m_dashPhase != phase)
        ++m_lookVersion;
    m_dashPhase = phase;
    setNeedsComposite();
}

void ShapeLayer::setStrokeStart(double fraction) {
    changeModel("strokeStart", [&](LayerState& s) { s.strokeStart = fraction; });
}

void ShapeLayer::setStrokeEnd(double fraction) {
    changeModel("strokeEnd", [&](LayerState& s) { s.strokeEnd = fraction; });
}

gfx::Rect ShapeLayer::ownContentExtent(const LayerState& state) const {
    // The path is all a shape paints: an empty one paints nothing, wherever the bounds are.
    if (m_path.isEmpty())
        return gfx::Rect::null();
    // A stroke reaches half its width out, a mitred join up to the miter limit times that.
    double reach =
        state.lineWidth / 2 * std::max(1.0, m_lineJoin == gfx::LineJoin::Miter ? m_miterLimit : 1.0) +
        state.lineWidth + 1;
    return m_path.bounds().insetBy(-reach, -reach);
}

std::optional<Layer::StretchableShape> ShapeLayer::stretchableShape(const LayerState& state) const {
    // A rectangle, with or without rounded corners, stroked whole and without dashes.
    if (m_path.isEmpty() || !m_dashPattern.empty() || state.strokeStart > 0 || state.strokeEnd < 1)
        return std::nullopt;
    const gfx::Rect rect = m_path.bounds();
    if (rect.isNull() || rect.isEmpty())
        return std::nullopt;
    const double radius = m_path.elements().front().points[0].x - rect.minX();
    if (!(radius >= 0) || m_path != gfx::Path::roundedRect(rect, radius))
        return std::nullopt;
    // The corner's curve, the stroke around it (a mitred corner reaches out half the width times the
    // square root of two) and a pixel of smoothing.
    const double corner = radius + std::max(0.0, state.lineWidth) + 1;
    return StretchableShape{rect, corner, m_lookVersion};
}

void ShapeLayer::drawOwnContent(gfx::Context& context, const LayerState& state) const {
    if (m_path.isEmpty())
        return;
    context.save();
    if (state.fillColor.alpha() > 0) {
        context.setFillColor(state.fillColor);
        context.fillPath(m_path, m_fillRule);
    }
    if (state.strokeColor.alpha() > 0 && state.lineWidth > 0) {
        context.setStrokeColor(state.strokeColor);
        context.setLineWidth(state.lineWidth);
        context.setLineCap(m_lineCap);
        context.setLineJoin(m_lineJoin);
        context.setMiterLimit(m_miterLimit);
        context.setLineDash(m_dashPhase, m_dashPattern);
        context.strokePath(trimmedPath(m_path, state.strokeStart, state.strokeEnd));
    }
    context.restore();
}

} // namespace ui
