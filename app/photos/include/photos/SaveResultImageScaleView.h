#pragma once

#include <ui/ScrollViewDelegate.h>
#include <ui/View.h>

#include <gfx/Rect.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace ui {
class GestureRecognizer;
class ImageView;
class ScrollView;
} // namespace ui

namespace photos {

// The save page's full-screen preview: the picture in a zooming scroll view (0.5 to 10 times), kept
// centred while zoomed. A tap sends the picture back to where it sat on the page and removes the
// preview. Main thread only.
class SaveResultImageScaleView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr double minimumZoom = 0.5;
    static constexpr double maximumZoom = 10;
    static constexpr double returnDuration = 0.15;

    explicit SaveResultImageScaleView(std::shared_ptr<gfx::Image> image);

    // Where the picture sat on the page, in this view's space; none at creation.
    std::optional<gfx::Rect> targetFrame;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }

    // Zooms back, returns the picture to targetFrame and removes the preview (at once without one).
    void handleTap(ui::GestureRecognizer& recognizer);

    void scrollViewDidZoom(ui::ScrollView& scrollView) override;
    ui::View* viewForZooming(ui::ScrollView& scrollView) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<gfx::Image> m_image;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::ImageView> m_imageView;
    bool m_returning{false};
};

} // namespace photos
