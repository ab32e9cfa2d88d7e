#pragma once

#include <ui/View.h>

#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Button;
class ImageView;
class Label;
class Layer;
class ShapeLayer;
} // namespace ui

namespace ai {

// A new AI expand result over the image that was sent, placed where it lies in the result. Holding the
// compare button leaves only the sent image's area of the result (or, for a flagged result or an input
// with transparency, the input alone); a label gives the proportion used. Main thread only.
class ExpandResultCompareView : public ui::View {
public:
    using ui::View::View;

    // The result's size in pixels.
    std::optional<gfx::Size> canvasSize;
    // The sent image's frame in the result, in result pixels.
    std::optional<gfx::Rect> imageFrame;
    // While comparing, hide the result completely.
    bool forceShowOriginalImage{false};
    // When not zero, the rectangle to show the result in instead of fitting it to the view.
    gfx::Rect containerBounds;

    // The proportion shown (1.5: "150%"); none hides the label.
    const std::optional<double>& scale() const { return m_scale; }
    void setScale(std::optional<double> scale);

    const std::shared_ptr<ui::ImageView>& resultImageView() const { return m_resultImageView; }
    const std::shared_ptr<ui::ImageView>& originalImageView() const { return m_originalImageView; }
    const std::shared_ptr<ui::Button>& compareButton() const { return m_compareButton; }
    const std::shared_ptr<ui::Label>& scaleLabel() const { return m_scaleLabel; }
    // The sent image's area, masking the result while comparing.
    const std::shared_ptr<ui::ShapeLayer>& imageMaskLayer() const { return m_imageMaskLayer; }
    // The generated border area, for the owner to flash.
    const std::shared_ptr<ui::ShapeLayer>& animationMaskLayer() const { return m_animationMaskLayer; }

    // The compare button pressed, and released or cancelled.
    void hideResultImage();
    void showResultImage();
    // Pulses `layer`'s opacity 0 → 0.3 → 0, `count` times in `duration` seconds, then the same backwards;
    // then drops the layer's animations and runs `completion` (main queue).
    static void flashLayer(ui::Layer& layer, int count, double duration,
                           std::function<void()> completion = {});

    void layoutSubviews() override;

protected:
    void initialize() override;

private:
    std::optional<double> m_scale;
    std::shared_ptr<ui::ImageView> m_resultImageView;
    std::shared_ptr<ui::ImageView> m_originalImageView;
    std::shared_ptr<ui::Button> m_compareButton;
    std::shared_ptr<ui::Label> m_scaleLabel;
    std::shared_ptr<ui::ShapeLayer> m_imageMaskLayer;
    std::shared_ptr<ui::ShapeLayer> m_animationMaskLayer;
};

} // namespace ai
