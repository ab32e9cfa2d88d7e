#pragma once

#include <ui/View.h>

#include <memory>

namespace ui {
class Layer;
class ShapeLayer;
} // namespace ui

namespace ai {

// The overlay of the AI background placement: dims everything outside the canvas frame (the crop
// rectangle, as large as the aspect allows inside the content inset, centred), draws the frame's border,
// and holds a rule-of-thirds grid its owner shows while the photo moves. Create with
// ui::make<AIBackgroundResizeMaskView>(frame); main thread only.
class AIBackgroundResizeMaskView : public ui::View {
public:
    using ui::View::View;

    static constexpr double kDimming = 0.4;
    static constexpr double kBorderWidth = 2;

    // The canvas frame in this view's coordinates.
    const gfx::Rect& cropRect() const { return m_cropRect; }
    double aspect() const { return m_aspect; }
    // Canvas width ÷ height: recomputes the frame and the paths.
    virtual void setAspect(double aspect);
    double contentInset() const { return m_contentInset; }
    void setContentInset(double inset) { m_contentInset = inset; }

    const std::shared_ptr<ui::ShapeLayer>& maskLayer() const { return m_maskLayer; }
    const std::shared_ptr<ui::ShapeLayer>& lineLayer() const { return m_lineLayer; }
    const std::shared_ptr<ui::ShapeLayer>& gridLayer() const { return m_gridLayer; }
    const std::shared_ptr<ui::Layer>& backgroundLayer() const { return m_backgroundLayer; }

protected:
    void initialize() override;
    void layoutSubviews() override;

    virtual void setupLayers();
    virtual void updateMaskPath();
    virtual void updateGridPath();

private:
    std::shared_ptr<ui::ShapeLayer> m_maskLayer;
    std::shared_ptr<ui::ShapeLayer> m_lineLayer;
    std::shared_ptr<ui::ShapeLayer> m_gridLayer;
    std::shared_ptr<ui::Layer> m_backgroundLayer;
    gfx::Rect m_cropRect;
    double m_aspect{1.0};
    double m_contentInset{24.0};
};

} // namespace ai
