#pragma once

#include <ui/View.h>

#include <gfx/Color.h>
#include <gfx/Point.h>

#include <memory>

namespace cutout {

class MangifyRenderView;

// The loupe over the cutout canvas: a small rounded window with a white border and a soft shadow that
// shows the content of `renderView` around `renderPoint`, magnified by `zoomScale`. It knows nothing of
// tools; the strokes place it and feed it. Main thread only.
class MangifyView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> renderView() const;
    void setRenderView(const std::shared_ptr<ui::View>& view);
    gfx::Point renderPoint() const { return m_renderPoint; }
    // Redraws the window once.
    void setRenderPoint(gfx::Point point);
    const gfx::Color& bgColor() const { return m_bgColor; }
    void setBgColor(const gfx::Color& color);
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale);

    MangifyRenderView& contentView() const { return *m_contentView; }
    ui::View& shadowView() const { return *m_shadowView; }

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    gfx::Point m_renderPoint;
    gfx::Color m_bgColor{gfx::Color::clear()};
    double m_zoomScale{1};
    std::shared_ptr<MangifyRenderView> m_contentView;
    std::shared_ptr<ui::View> m_shadowView;
};

} // namespace cutout
