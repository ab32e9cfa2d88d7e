#pragma once

#include <ui/View.h>

#include <gfx/Color.h>
#include <gfx/Point.h>

#include <memory>

namespace cutout {

// Draws another view's layer tree so that `renderPoint` of that view (its own coordinates) lands at this
// view's centre, `zoomScale` times larger, over `bgColor`. Main thread only.
class MangifyRenderView : public ui::View {
public:
    using ui::View::View;

    // Held weakly: the loupe never keeps the canvas alive.
    std::shared_ptr<ui::View> renderView() const { return m_renderView.lock(); }
    void setRenderView(const std::shared_ptr<ui::View>& view);
    gfx::Point renderPoint() const { return m_renderPoint; }
    void setRenderPoint(gfx::Point point);
    const gfx::Color& bgColor() const { return m_bgColor; }
    void setBgColor(const gfx::Color& color);
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale);

protected:
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::weak_ptr<ui::View> m_renderView;
    gfx::Point m_renderPoint;
    gfx::Color m_bgColor{gfx::Color::clear()};
    double m_zoomScale{1};
};

} // namespace cutout
