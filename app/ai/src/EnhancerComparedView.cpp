/*
 * Shows two versions of a picture on top of each other, split at a vertical line. The first image
 * lies on top under a mask that reveals it to the right of the split, and the second shows through
 * on the left. Gestures change m_scale and m_offset, which applyTransform puts on the shared
 * container. updateMask must follow a change of progress or transform, because the split is fixed
 * to the view while the mask lives in the image's coordinates.
 */
#include <ai/EnhancerComparedView.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/Transaction.h>

#include <gfx/AffineTransform.h>
#include <gfx/Color.h>
#include <gfx/Image.h>

#include <algorithm>

namespace ai {

namespace {

bool isMoving(ui::GestureRecognizer::State state) {
    return state == ui::GestureRecognizer::State::Began || state == ui::GestureRecognizer::State::Changed;
}

// Cancelled and Failed are included so that the zoom limits are applied however a pinch ends.
bool isOver(ui::GestureRecognizer::State state) {
    return state == ui::GestureRecognizer::State::Ended || state == ui::GestureRecognizer::State::Cancelled ||
           state == ui::GestureRecognizer::State::Failed;
}

} // namespace

EnhancerComparedView::EnhancerComparedView() = default;
EnhancerComparedView::EnhancerComparedView(const gfx::Rect& frame) : ui::View(frame) {}
EnhancerComparedView::~EnhancerComparedView() = default;

void EnhancerComparedView::initialize() {
    ui::View::initialize();
    setupViews();
}

void EnhancerComparedView::setupViews() {
    setClipsToBounds(true);
    m_containerView = ui::make<ui::View>();
    addSubview(m_containerView);
    m_originalImageView = ui::make<ui::ImageView>();
    // Both image views get the same frame, sized from the top image. Aspect fill lets the original
    // cover that frame even if its proportions differ slightly.
    m_originalImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_containerView->addSubview(m_originalImageView);
    m_imageView = ui::make<ui::ImageView>();
    m_containerView->addSubview(m_imageView);
    m_maskLayer = ui::make<ui::Layer>();
    m_maskLayer->setBackgroundColor(gfx::Color::white());
    // A layer mask shows its content only where the mask is opaque, so the white layer's frame
    // alone decides which part of the top image is visible.
    m_imageView->layer()->setMask(m_maskLayer);
    setupGestures();
}

void EnhancerComparedView::setupGestures() {
    // The handlers hold the view weakly because the view owns the recognizers.
    auto weak = weakAs<EnhancerComparedView>();
    auto doubleTap = ui::make<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handleDoubleTap(static_cast<ui::TapGestureRecognizer&>(recognizer));
    });
    doubleTap->setNumberOfTapsRequired(2);
    doubleTap->setDelegate(weak);
    addGestureRecognizer(doubleTap);

    auto move = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->transformViewHandleMove(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    move->setMinimumNumberOfTouches(2);
    move->setDelegate(weak);
    addGestureRecognizer(move);

    auto pinch = ui::make<ui::PinchGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->transformViewHandlePinch(static_cast<ui::PinchGestureRecognizer&>(recognizer));
    });
    pinch->setDelegate(weak);
    addGestureRecognizer(pinch);
}

// Takes the pair as top image first, original second; an empty value clears both views. The mask
// is not moved here, so a caller that changes the split has to call updateMask as well.
void EnhancerComparedView::setImages(std::optional<Images> images) {
    m_images = std::move(images);
    m_imageView->setImage(m_images ? m_images->first : nullptr);
    m_originalImageView->setImage(m_images ? m_images->second : nullptr);
    layoutImages();
}

void EnhancerComparedView::layoutSubviews() {
    ui::View::layoutSubviews();
    layoutImages();
}

// Fits the container to the top image. Bounds and centre are used instead of the frame because the
// container may carry a zoom transform, and both stay valid under it.
void EnhancerComparedView::layoutImages() {
    const gfx::Rect b = bounds();
    if (auto top = m_imageView->image()) {
        const gfx::Size size = top->size();
        if (size.width > 0 && size.height > 0) {
            // A 400 × 600 view and a 1000 × 1000 image give min(0.6, 0.4) = 0.4, so the image is
            // laid out at 400 × 400.
            const double r = std::min(b.height() / size.height, b.width() / size.width);
            m_containerView->setBounds({0, 0, size.width * r, size.height * r});
        }
    }
    m_containerView->setCenter({b.width() * 0.5, b.height() * 0.5});
    m_originalImageView->setFrame(m_containerView->bounds());
    m_imageView->setFrame(m_originalImageView->frame());
}

void EnhancerComparedView::updateMask() {
    // Layer changes would otherwise animate by default, and the mask would trail behind the
    // finger.
    ui::Transaction::withoutActions([this] {
        const double width = bounds().width();
        // The split is a fraction of this view's width, converted into the image view's
        // coordinates so that it stays put on screen while the image moves. With a width of 400,
        // progress 0.25 and an image filling the width, x is 100 without zoom and 150 at zoom 2
        // about the centre.
        const double x = convert(gfx::Point{width * m_progress, 0}, m_imageView.get()).x;
        // The mask ends at x + (width - x) = width, which is no less than the fitted image's
        // width, so it reaches the image's right edge. Progress 1 without zoom or offset puts x at
        // or past that edge and leaves only the original visible.
        m_maskLayer->setFrame({x, 0, width - x, m_imageView->bounds().height()});
    });
}

void EnhancerComparedView::applyTransform() {
    m_containerView->setTransform(
        gfx::AffineTransform::scale(m_scale, m_scale)
            .concatenating(gfx::AffineTransform::translation(m_offset.x, m_offset.y)));
}

// The move and the zoom also apply on Began, so that what the fingers did before the gesture was
// recognised is not lost.
void EnhancerComparedView::transformViewHandleMove(ui::PanGestureRecognizer& recognizer) {
    if (!isMoving(recognizer.state()))
        return;
    m_offset = m_offset + recognizer.translation(this);
    applyTransform();
    updateMask();
    // Zeroing the translation makes the next event report only the new movement, as the offset
    // already holds this one.
    recognizer.setTranslation({}, this);
}

void EnhancerComparedView::transformViewHandlePinch(ui::PinchGestureRecognizer& recognizer) {
    if (isMoving(recognizer.state())) {
        // Free while the fingers move; the bounds apply when they lift.
        m_scale *= recognizer.scale();
        applyTransform();
    } else if (isOver(recognizer.state())) {
        // Checked before the clamp raises the scale to the minimum; an image pinched too small
        // also loses its offset and returns to the centre.
        if (m_scale < m_minimumZoomScale)
            m_offset = {};
        m_scale = std::clamp(m_scale, m_minimumZoomScale, m_maximumZoomScale);
        applyTransform();
    }
    updateMask();
    // The factor is already in m_scale, so it is reset to keep the next event from applying it
    // twice.
    recognizer.setScale(1);
}

void EnhancerComparedView::handleDoubleTap(ui::TapGestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizer::State::Ended)
        return;
    m_scale = 1;
    m_offset = {};
    m_containerView->setTransform(gfx::AffineTransform::identity());
    updateMask();
}

} // namespace ai
