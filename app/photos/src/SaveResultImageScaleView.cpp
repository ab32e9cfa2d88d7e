/*
 * Shows a picture in a zoomable scroll view that closes on a tap. With a `targetFrame` the picture
 * first shrinks back to that frame; without one the view goes at once.
 */
#include <photos/SaveResultImageScaleView.h>

#include <ui/ImageView.h>
#include <ui/ScrollView.h>
#include <ui/TapGestureRecognizer.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <algorithm>

namespace photos {

SaveResultImageScaleView::SaveResultImageScaleView(std::shared_ptr<gfx::Image> image)
    : m_image(std::move(image)) {}

void SaveResultImageScaleView::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setMinimumZoomScale(minimumZoom);
    m_scrollView->setMaximumZoomScale(maximumZoom);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    // The view owns the scroll view and the recognizer, so both refer back to it weakly.
    m_scrollView->setDelegate(weakAs<SaveResultImageScaleView>());
    addSubview(m_scrollView);
    m_imageView = ui::make<ui::ImageView>(m_image);
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_scrollView->addSubview(m_imageView);
    addGestureRecognizer(ui::make<ui::TapGestureRecognizer>(
        [weak = weakAs<SaveResultImageScaleView>()](ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                self->handleTap(recognizer);
        }));
}

void SaveResultImageScaleView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_scrollView->setFrame(bounds());
}

ui::View* SaveResultImageScaleView::viewForZooming(ui::ScrollView&) {
    return m_imageView.get();
}

// Keeps the picture centred while it is smaller than the box. In a box 400 wide, content of 300
// gets an offset of 50 and a centre of 200; content of 600 gets no offset and a centre of 300.
void SaveResultImageScaleView::scrollViewDidZoom(ui::ScrollView& scrollView) {
    const gfx::Size box = scrollView.bounds().size;
    const gfx::Size content = scrollView.contentSize();
    const double offsetX = std::max(0.0, (box.width - content.width) / 2);
    const double offsetY = std::max(0.0, (box.height - content.height) / 2);
    m_imageView->setCenter({offsetX + content.width / 2, offsetY + content.height / 2});
}

void SaveResultImageScaleView::handleTap(ui::GestureRecognizer&) {
    if (!targetFrame) {
        removeFromSuperview();
        return;
    }
    // Later taps during the return are ignored, so the animation does not start again.
    if (m_returning)
        return;
    m_returning = true;
    // The zoom goes back to 1 first, so the target frame is not combined with a pinch scale.
    m_scrollView->setZoomScale(1);
    auto weak = weakAs<SaveResultImageScaleView>();
    const gfx::Rect target = *targetFrame;
    ui::View::animate(
        returnDuration,
        [weak, target] {
            if (auto self = weak.lock()) {
                self->m_imageView->setFrame(target);
                self->setBackgroundColor(gfx::Color::clear());
            }
        },
        [weak](bool) {
            if (auto self = weak.lock())
                self->removeFromSuperview();
        });
}

} // namespace photos
