#pragma once

#include <photos/RectLocation.h>

#include <ui/View.h>

#include <gfx/Point.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Layer;
class PanGestureRecognizer;
class ShapeLayer;
} // namespace ui

namespace photos {

class CropMarqueeView;

// Limits a free-mode rectangle while it is dragged (the crop screen keeps it inside the photo).
class CropMarqueeViewDelegate {
public:
    virtual ~CropMarqueeViewDelegate() = default;
    // `rect` and the answer are in the marquee's coordinates.
    virtual gfx::Rect clipRectToImage(CropMarqueeView& marquee, const gfx::Rect& rect) = 0;
};

// What the drag geometry needs to know of the marquee.
struct MarqueeFrame {
    gfx::Size bounds;
    double contentInset{24};
    // Width ÷ height of the full-size rectangle; none leaves sizes uncapped.
    std::optional<double> aspect;
};

// The drag geometry, as plain functions so that it can be checked case by case.
// Corners grab within 22 points of both lines (also outside the rectangle), edges along their whole line.
RectLocation hitZone(gfx::Point point, const gfx::Rect& rect);
// The rectangle with the held part moved to `point`; `clip` limits a free-mode candidate (none: the
// candidate as is). Below 20 points on either side, `rect` stays.
gfx::Rect resizedRect(RectLocation location, const gfx::Rect& rect, gfx::Point point, bool isFree,
                      const MarqueeFrame& frame, const std::function<gfx::Rect(const gfx::Rect&)>& clip = {});
// `rect` scaled by `scale` at a locked aspect, capped at the full size and kept against its far side.
gfx::Rect aspectLockedRect(RectLocation location, const gfx::Rect& rect, double scale,
                           const MarqueeFrame& frame);
// The largest rectangle of `aspect` inside the bounds less the inset, centred.
gfx::Rect fullSizeRect(gfx::Size bounds, double contentInset, double aspect);

// The crop frame: dims everything outside its rectangle, draws the border and four corner dots, and lets
// an edge or corner be dragged. When the finger lifts it reports the dragged rectangle and springs back
// to the full-size rectangle of the new aspect. Touches away from the edges pass through. Main thread only.
class CropMarqueeView : public ui::View {
public:
    using ui::View::View;

    static constexpr double kTolerance = 22;
    static constexpr double kMinimumSide = 20;
    static constexpr double kDimmingAlpha = 0.4;
    static constexpr double kLineWidth = 2;
    static constexpr double kDotSide = 12;

    // Told the final rectangle when a drag ends.
    std::function<void(CropMarqueeView&, const gfx::Rect&)> cropSizeHasChanged;
    bool isFree{false};
    std::weak_ptr<CropMarqueeViewDelegate> delegate;
    double contentInset{24};

    const gfx::Rect& cropRect() const { return m_cropRect; }
    const std::optional<double>& aspect() const { return m_aspect; }
    // Stores the aspect and, when there is one, makes the rectangle the full size for it.
    virtual void setAspect(std::optional<double> aspect);
    virtual void updatePaths();
    RectLocation pointLocation() const { return m_pointLocation; }
    const std::vector<std::shared_ptr<ui::View>>& actionDotViews() const { return m_actionDotViews; }
    const std::shared_ptr<ui::ShapeLayer>& maskLayer() const { return m_maskLayer; }
    const std::shared_ptr<ui::ShapeLayer>& lineLayer() const { return m_lineLayer; }
    const std::shared_ptr<ui::Layer>& backgroundLayer() const { return m_backgroundLayer; }

    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;

protected:
    void initialize() override;
    void layoutSubviews() override;
    virtual void setupMarquee();
    virtual gfx::Rect resizedRect(RectLocation location, const gfx::Rect& rect, gfx::Point point);

private:
    void handleZoomPan(ui::PanGestureRecognizer& pan);
    MarqueeFrame marqueeFrame() const;

    gfx::Rect m_cropRect{20, 20, 120, 120};
    std::optional<double> m_aspect{1.0};
    std::shared_ptr<ui::ShapeLayer> m_maskLayer;
    std::shared_ptr<ui::ShapeLayer> m_lineLayer;
    std::shared_ptr<ui::Layer> m_backgroundLayer;
    std::vector<std::shared_ptr<ui::View>> m_actionDotViews;
    RectLocation m_pointLocation{RectLocation::other};
};

} // namespace photos
