#pragma once

#include <ui/ScrollViewDelegate.h>
#include <ui/View.h>

#include <gfx/Color.h>
#include <gfx/Rect.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
class ScrollView;
} // namespace ui
namespace photos {
class CropMarqueeView;
}

namespace avatar {

// The avatar crop screen's crop view: the photo in a zooming scroll view under a crop frame locked to
// the chosen ratio (1:1 at start). The photo fills the frame and is moved and zoomed under it; dragging
// the frame's edge zooms to the dragged part. A starting rectangle (in the upright photo's pixels) is
// grown to the ratio about its centre and zoomed to. The crop is cut from the upright photo's pixels.
// Create with ui::make<ImageCropView>(frame); main thread only.
class ImageCropView : public ui::View, public ui::ScrollViewDelegate {
public:
    using ui::View::View;
    using Image = std::shared_ptr<gfx::Image>;

    static constexpr double kContentInset = 24;
    static constexpr double kMinimumZoom = 1;
    static constexpr double kMaximumZoom = 10;

    const Image& image() const { return m_image; }
    void setImage(Image image);
    // The rectangle to start from, in the upright photo's pixels; none: the whole photo, centred.
    const std::optional<gfx::Rect>& startRect() const { return m_startRect; }
    void setStartRect(std::optional<gfx::Rect> rect);
    // Width ÷ height of the crop; the part of the photo in view stays centred.
    double aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(double ratio);
    // The frame's border and its handles.
    void setFrameColors(gfx::Color border, gfx::Color handles);

    // The part of the photo inside the frame, in the photo's scale; none without a photo or a frame.
    Image croppedImage() const;
    // The part inside the frame in the upright photo's pixels (whole pixels, inside the photo).
    std::optional<gfx::Rect> cropPixelRect() const;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<photos::CropMarqueeView>& marqueeView() const { return m_marqueeView; }

    // Touches beside the frame move the photo too.
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;
    // ScrollViewDelegate.
    ui::View* viewForZooming(ui::ScrollView&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    // Fits the scroll view to the frame and the photo to fill it, unzoomed and centred.
    void layoutCropArea();
    // Zooms to `pixelRect` grown to the ratio about its centre.
    void zoomToPixelRect(const gfx::Rect& pixelRect);
    // Pixels of the upright photo per shown point at zoom 1.
    double pixelsPerPoint() const;
    Image uprightImage() const;

    Image m_image;
    std::optional<gfx::Rect> m_startRect;
    double m_aspectRatio{1.0};
    gfx::Size m_laidOutSize;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<photos::CropMarqueeView> m_marqueeView;
};

// `rect` grown to `aspect` (width ÷ height) about its centre: the short side lengthened.
gfx::Rect grownToAspect(const gfx::Rect& rect, double aspect);

} // namespace avatar
