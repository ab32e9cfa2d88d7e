#pragma once

#include <ui/Layer.h>

#include <gfx/LineStyle.h>
#include <gfx/Path.h>

#include <vector>

namespace ui {

// A layer that draws a path (in its bounds space): filled, then stroked. Only
// the part of the stroke between strokeStart and strokeEnd (fractions of the
// path's length) is drawn. Colours are resolved colours; clear draws nothing.
class ShapeLayer : public Layer {
public:
    const gfx::Path& path() const { return m_path; }
    void setPath(gfx::Path path);

    const gfx::Color& fillColor() const { return model().fillColor; }
    void setFillColor(const gfx::Color& color);
    gfx::FillRule fillRule() const { return m_fillRule; }
    void setFillRule(gfx::FillRule rule);
    const gfx::Color& strokeColor() const { return model().strokeColor; }
    void setStrokeColor(const gfx::Color& color);
    double lineWidth() const { return model().lineWidth; }
    void setLineWidth(double width);
    gfx::LineCap lineCap() const { return m_lineCap; }
    void setLineCap(gfx::LineCap cap);
    gfx::LineJoin lineJoin() const { return m_lineJoin; }
    void setLineJoin(gfx::LineJoin join);
    double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double limit);
    const std::vector<double>& lineDashPattern() const { return m_dashPattern; }
    void setLineDashPattern(std::vector<double> pattern);
    double lineDashPhase() const { return m_dashPhase; }
    void setLineDashPhase(double phase);
    double strokeStart() const { return model().strokeStart; }
    void setStrokeStart(double fraction);
    double strokeEnd() const { return model().strokeEnd; }
    void setStrokeEnd(double fraction);

protected:
    void drawOwnContent(gfx::Context& context, const LayerState& state) const override;
    bool hasOwnContent() const override { return true; }
    gfx::Rect ownContentExtent(const LayerState& state) const override;
    std::optional<StretchableShape> stretchableShape(const LayerState& state) const override;

private:
    gfx::Path m_path;
    gfx::FillRule m_fillRule{gfx::FillRule::NonZero};
    gfx::LineCap m_lineCap{gfx::LineCap::Butt};
    gfx::LineJoin m_lineJoin{gfx::LineJoin::Miter};
    double m_miterLimit{10};
    std::vector<double> m_dashPattern;
    double m_dashPhase{0};
    // Bumped by every change of how the path is drawn that the state does not hold.
    std::uint64_t m_lookVersion{0};
};

} // namespace ui
