#pragma once

#include <ui/GestureRecognizerDelegate.h>
#include <ui/View.h>

#include <gfx/Forward.h>
#include <gfx/Point.h>

#include <memory>
#include <optional>
#include <utility>

namespace ui {
class ImageView;
class Layer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class TapGestureRecognizer;
} // namespace ui

namespace ai {

// The enhance screen's before/after view: the photo everywhere, the enhanced result right of a split
// at `progress` × width. Both pictures are fitted into the view together; two fingers zoom (pinch) and
// move them, a double tap puts them back. The split stays at the same place on screen whatever the zoom
// and move. Main thread only.
class EnhancerComparedView : public ui::View, public ui::GestureRecognizerDelegate {
public:
    // The top picture (right of the split) and the bottom one (everywhere else).
    using Images = std::pair<std::shared_ptr<gfx::Image>, std::shared_ptr<gfx::Image>>;

    EnhancerComparedView();
    explicit EnhancerComparedView(const gfx::Rect& frame);
    ~EnhancerComparedView() override;

    const std::optional<Images>& images() const { return m_images; }
    // Shows the two pictures and lays them out.
    void setImages(std::optional<Images> images);

    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    // The split as a fraction of the view's width; updateMask() shows it.
    double progress() const { return m_progress; }
    void setProgress(double progress) { m_progress = progress; }
    double scale() const { return m_scale; }
    gfx::Point offset() const { return m_offset; }

    const std::shared_ptr<ui::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<ui::ImageView>& originalImageView() const { return m_originalImageView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    // The visible part of the top picture, in its view's space.
    const std::shared_ptr<ui::Layer>& maskLayer() const { return m_maskLayer; }

    // Puts the top picture's visible part right of the split.
    void updateMask();
    // Fits the top picture into the view, centred; both image views take that frame.
    void layoutImages();

protected:
    void initialize() override;
    void layoutSubviews() override;

    virtual void setupViews();
    virtual void setupGestures();
    virtual void handleDoubleTap(ui::TapGestureRecognizer& recognizer);
    virtual void transformViewHandleMove(ui::PanGestureRecognizer& recognizer);
    virtual void transformViewHandlePinch(ui::PinchGestureRecognizer& recognizer);

    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                        ui::GestureRecognizer&) override {
        return true;
    }

private:
    void applyTransform();

    std::optional<Images> m_images;
    double m_maximumZoomScale{10};
    double m_minimumZoomScale{1};
    std::shared_ptr<ui::View> m_containerView;
    double m_progress{0};
    std::shared_ptr<ui::ImageView> m_originalImageView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Layer> m_maskLayer;
    double m_scale{1};
    gfx::Point m_offset;
};

} // namespace ai
