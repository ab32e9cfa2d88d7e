#pragma once

#include <ai/expand/FrameChangeType.h>

#include <ui/GestureRecognizerDelegate.h>
#include <ui/View.h>

#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class Grid3X3;
}

namespace ui {
class GestureRecognizer;
class ImageView;
class Layer;
class ShapeLayer;
} // namespace ui

namespace ai {

// The free AI expand canvas: a border with eight handles marks the canvas inside the view. One finger
// drags a handle (moving one or two edges) or, inside, the whole border; two fingers move the image and a
// pinch scales it. The border always holds the image and stays inside the view; an edge drag grows the
// canvas on its axis to at most three times the image. The canvas outside the image shows the
// transparency pattern. Main thread only.
class AIExpandCustomResizeView : public ui::View, public ui::GestureRecognizerDelegate {
public:
    using ui::View::View;

    // The border or the image changed.
    std::function<void()> expandSizeChanged;
    // A one-finger gesture ended.
    std::function<void()> resizeFinished;

    // The border the user made; none: the default (the image's default frame).
    std::optional<gfx::Rect> borderResizeFrame;
    // The image frame the user made; none: the image fitted into half the view, centred.
    std::optional<gfx::Rect> imageResizeFrame;

    const std::shared_ptr<ui::ShapeLayer>& borderLayer() const { return m_borderLayer; }
    const std::shared_ptr<ui::View>& borderView() const { return m_borderView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::View>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<foundation::Grid3X3>& gridView() const { return m_gridView; }
    FrameChangeType changeType() const { return m_changeType; }

    // With a rectangle, the image's frame; with none, the default frame (nothing without an image or
    // without a positive size).
    void updateImageFrame(std::optional<gfx::Rect> frame);
    // With a rectangle, the border's frame; with none, the default. Then the pattern, handles and grid
    // follow the border.
    void updateBorderFrame(std::optional<gfx::Rect> frame);
    // The handle whose 30-point zone holds `point` (view coordinates), in a fixed order; else `inner`.
    FrameChangeType changeTypeAt(gfx::Point point) const;

    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    // One finger: handles and the border's move.
    void handleGesture(ui::GestureRecognizer& recognizer);
    // Two fingers move the image.
    void handleImagePanGesture(ui::GestureRecognizer& recognizer);
    void handleImagePinchGesture(ui::GestureRecognizer& recognizer);
    // The image's pan and pinch run together.
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                        ui::GestureRecognizer&) override {
        return true;
    }

protected:
    void initialize() override;

private:
    std::optional<gfx::Rect> defaultImageFrame() const;
    void applyChange(FrameChangeType type, gfx::Point delta);
    void setImageFrame(gfx::Rect frame);
    void notifyChanged();
    void updatePattern();

    std::shared_ptr<ui::ShapeLayer> m_borderLayer;
    std::shared_ptr<ui::View> m_borderView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::View> m_backgroundView;
    // The pattern shows only inside the border.
    std::shared_ptr<ui::Layer> m_backgroundMask;
    std::shared_ptr<foundation::Grid3X3> m_gridView;
    FrameChangeType m_changeType{FrameChangeType::inner};
};

} // namespace ai
