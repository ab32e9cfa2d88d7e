#pragma once

#include <ui/View.h>

#include <gfx/Point.h>

#include <memory>
#include <optional>

namespace ui {
class GestureRecognizer;
class ImageView;
class ShapeLayer;
} // namespace ui

namespace ai {

// The AI expand canvas of a fixed shape: the view's bounds are the canvas, the image sits inside at a
// fraction of its fitted size (`scale`), centred unless the user moved it. With `canMoveImage` one finger
// drags the image, which stays inside the canvas and snaps onto the centre lines with a tick. The part of
// the canvas the image leaves free shows the transparency pattern. Main thread only.
class AIExpandResizeView : public ui::View {
public:
    using ui::View::View;

    bool canMoveImage{false};
    // Canvas size over the image's shown size; 0 or less counts as 1.
    double scale{1};
    // Where the user left the image's centre; none: the middle of the view.
    std::optional<gfx::Point> imageViewCenter;

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    // The centre-line ticks (made on first use).
    const std::shared_ptr<ui::ShapeLayer>& referenceLineLayer();

    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    // The one-finger pan on the image view.
    void handleGesture(ui::GestureRecognizer& recognizer);
    // (x, y) pulled onto a centre line within 2 points of it, with the ticks drawn and, on entering a
    // zone that was left before, one tick sound.
    gfx::Point snapCenter(gfx::Point point);

protected:
    void initialize() override;

private:
    void updatePattern();

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::ShapeLayer> m_referenceLineLayer;
    gfx::Point m_startPoint;
    bool m_canPlayX{false};
    bool m_canPlayY{false};
};

} // namespace ai
