/*
 * Lets the user pan and zoom a photo behind a fixed-aspect frame and cuts out the part inside that
 * frame. The scroll view's frame equals the crop frame, so the crop is whatever part of the image
 * view lies within the scroll view's bounds. Changes of image, start rectangle, aspect or size run
 * through layoutCropArea, which resets the zoom and centres the photo, and then zoomToPixelRect
 * may restore a chosen area. Rectangles going in and out are in photo pixels, and pixelsPerPoint
 * converts between these and the image view's points.
 */
#include <avatar/ImageCropView.h>

#include <photos/CropMarqueeView.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>
#include <ui/ShapeLayer.h>

#include <core/Logger.h>

#include <gfx/Image.h>

#include <algorithm>
#include <cmath>

namespace avatar {

// Widens or heightens the rectangle about its centre, never shrinking a side, so everything in it
// stays included. A 100 by 100 rectangle at (50, 50) with aspect 2 becomes 200 by 100 at (0, 50).
// The result may reach past the photo's edges. An empty rectangle or a non-positive aspect returns
// the input unchanged.
gfx::Rect grownToAspect(const gfx::Rect& rect, double aspect) {
    if (aspect <= 0 || rect.height() <= 0 || rect.width() <= 0)
        return rect;
    gfx::Size size = rect.size;
    if (size.width / size.height < aspect)
        size.width = size.height * aspect;
    else
        size.height = size.width / aspect;
    const gfx::Point centre{rect.midX(), rect.midY()};
    return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

void ImageCropView::initialize() {
    View::initialize();
    setClipsToBounds(true);
    m_imageView = ui::make<ui::ImageView>();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setDelegate(weakAs<ImageCropView>());
    m_scrollView->setMinimumZoomScale(kMinimumZoom);
    m_scrollView->setMaximumZoomScale(kMaximumZoom);
    // The photo stays visible under the dimming around the frame.
    m_scrollView->setClipsToBounds(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->addSubview(m_imageView);
    addSubview(m_scrollView);

    m_marqueeView = ui::make<photos::CropMarqueeView>();
    m_marqueeView->isFree = false;
    // The inset and aspect must match those layoutCropArea passes to fullSizeRect, or the drawn
    // frame and the area cut would differ.
    m_marqueeView->contentInset = kContentInset;
    m_marqueeView->setAspect(m_aspectRatio);
    // The marquee belongs to this view and stores the callback, so a strong capture would form a
    // cycle that keeps both alive.
    auto weak = weakAs<ImageCropView>();
    m_marqueeView->cropSizeHasChanged = [weak](photos::CropMarqueeView& marquee, const gfx::Rect& rect) {
        auto self = weak.lock();
        if (!self || rect.isEmpty())
            return;
        // The frame springs back to its full size: the dragged part is what fills it then.
        self->m_scrollView->zoom(marquee.convert(rect, self->m_imageView.get()), false);
    };
    addSubview(m_marqueeView);
}

// A null image is accepted: the layout stops early and the zoom does nothing, because
// pixelsPerPoint returns 0.
void ImageCropView::setImage(Image image) {
    m_image = std::move(image);
    m_imageView->setImage(m_image);
    layoutCropArea();
    if (m_startRect)
        zoomToPixelRect(*m_startRect);
}

// Without a rectangle the crop falls back to the centred area at zoom 1.
void ImageCropView::setStartRect(std::optional<gfx::Rect> rect) {
    m_startRect = rect;
    layoutCropArea();
    if (m_startRect)
        zoomToPixelRect(*m_startRect);
}

void ImageCropView::setAspectRatio(double ratio) {
    if (ratio <= 0)
        return;
    // Read before the ratio changes, since layoutCropArea resets the zoom and the area the user
    // had chosen would be lost.
    const std::optional<gfx::Rect> shown = cropPixelRect();
    m_aspectRatio = ratio;
    m_marqueeView->setAspect(ratio);
    layoutCropArea();
    if (shown)
        zoomToPixelRect(*shown);
}

void ImageCropView::setFrameColors(gfx::Color border, gfx::Color handles) {
    m_marqueeView->lineLayer()->setStrokeColor(border);
    for (const auto& dot : m_marqueeView->actionDotViews())
        dot->setBackgroundColor(handles);
}

void ImageCropView::layoutSubviews() {
    View::layoutSubviews();
    // Only a new size starts the crop afresh: other layout passes keep what the user zoomed to.
    if (bounds().size == m_laidOutSize)
        return;
    m_laidOutSize = bounds().size;
    m_marqueeView->setFrame(bounds());
    layoutCropArea();
    if (m_startRect)
        zoomToPixelRect(*m_startRect);
}

void ImageCropView::layoutCropArea() {
    // The content size and the image frame below are in unzoomed points, so the zoom has to be
    // back at 1 before they are set.
    m_scrollView->setZoomScale(1);
    const gfx::Size area = bounds().size;
    if (area.width <= 0 || area.height <= 0)
        return;
    // The same rectangle the frame takes for itself.
    const gfx::Rect crop = photos::fullSizeRect(area, kContentInset, m_aspectRatio);
    m_scrollView->setFrame(crop);
    if (!m_image || m_image->size().height <= 0 || m_image->size().width <= 0)
        return;
    // The photo fills the crop completely and overflows in one direction. For a 300 by 300 crop
    // and a 400 by 200 photo the image aspect is 2, so the content is 600 by 300 and the offset
    // (150, 0) centres it.
    const double imageAspect = m_image->size().width / m_image->size().height;
    gfx::Size content;
    if (m_aspectRatio > imageAspect)
        content = {crop.width(), crop.width() / imageAspect};
    else
        content = {imageAspect * crop.height(), crop.height()};
    m_scrollView->setContentSize(content);
    m_imageView->setFrame({{0, 0}, content});
    m_scrollView->setContentOffset(
        {(content.width - crop.width()) / 2, (content.height - crop.height()) / 2});
}

// Gives the photo pixels per point of the image view, or 0 when there is nothing to measure, which
// callers must check before dividing. A photo 1000 points wide at scale 2, shown 500 wide, gives
// 4. The width comes from the bounds, the coordinate space that the crop is converted into.
double ImageCropView::pixelsPerPoint() const {
    const double shownWidth = m_imageView->bounds().width();
    if (!m_image || shownWidth <= 0)
        return 0;
    // The size in points is the upright photo's.
    return m_image->size().width * m_image->scale() / shownWidth;
}

void ImageCropView::zoomToPixelRect(const gfx::Rect& pixelRect) {
    const double k = pixelsPerPoint();
    if (k <= 0)
        return;
    const gfx::Rect grown = grownToAspect(pixelRect, m_aspectRatio);
    m_scrollView->zoom({grown.x() / k, grown.y() / k, grown.width() / k, grown.height() / k}, false);
}

// Crop rectangles are measured on the photo as displayed, so a photo stored in another orientation
// is normalised before it is cut.
ImageCropView::Image ImageCropView::uprightImage() const {
    if (!m_image)
        return nullptr;
    return m_image->orientation() == gfx::Image::Orientation::Up ? m_image : m_image->normalizedOrientation();
}

std::optional<gfx::Rect> ImageCropView::cropPixelRect() const {
    const double k = pixelsPerPoint();
    if (k <= 0 || m_scrollView->bounds().isEmpty())
        return std::nullopt;
    const gfx::Rect visible = m_scrollView->convert(m_scrollView->bounds(), m_imageView.get());
    // Whole pixels, to the nearest edge: the rectangle reported is exactly the one cut.
    const double minX = std::round(visible.minX() * k), minY = std::round(visible.minY() * k);
    const double maxX = std::round(visible.maxX() * k), maxY = std::round(visible.maxY() * k);
    const gfx::Rect photo{0, 0, m_image->size().width * m_image->scale(),
                          m_image->size().height * m_image->scale()};
    // Clipping drops what lies outside the photo, for instance after rounding or when the content
    // is dragged past its edge.
    const gfx::Rect pixels = gfx::Rect{minX, minY, maxX - minX, maxY - minY}.intersection(photo);
    if (pixels.isEmpty())
        return std::nullopt;
    return pixels;
}

ImageCropView::Image ImageCropView::croppedImage() const {
    const std::optional<gfx::Rect> pixels = cropPixelRect();
    auto upright = uprightImage();
    if (!pixels || !upright)
        return nullptr;
    auto cut = upright->cropped(*pixels);
    if (!cut) {
        core::Logger::error("avatar crop: the frame gave no pixels");
        return nullptr;
    }
    // A non-null upright image implies that m_image is set. The cut keeps the photo's scale, and
    // its orientation is Up because the pixels were already normalised.
    return cut->withScale(m_image->scale(), gfx::Image::Orientation::Up);
}

ui::View* ImageCropView::hitTest(gfx::Point point, const ui::Event* event) {
    ui::View* found = View::hitTest(point, event);
    if (found && found != this)
        return found;
    // The scroll view covers only the crop frame. Passing it the touches that no subview took lets
    // a drag starting in the margin move the photo too.
    if (pointInside(point, event) && !isHidden())
        return m_scrollView.get();
    return found;
}

ui::View* ImageCropView::viewForZooming(ui::ScrollView&) {
    return m_imageView.get();
}

} // namespace avatar
