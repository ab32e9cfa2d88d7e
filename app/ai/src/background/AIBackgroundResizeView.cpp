/*
 * Lets the user place a photo under a crop frame by pinch, pan and double tap, and draws the
 * framed part into a bitmap. The gestures change the image view's frame, and the crop rectangle of
 * the mask view is what fitting, clamping and rendering measure it against. Limits are applied
 * when a gesture is over, not while it runs. A flag decides whether layout passes refit the photo:
 * a pinch clears it, a double tap sets it again. Rendering reads both rectangles first, draws on a
 * background queue and reports on the main queue.
 */
#include <ai/background/AIBackgroundResizeMaskView.h>
#include <ai/background/AIBackgroundResizeView.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/ShapeLayer.h>
#include <ui/TapGestureRecognizer.h>

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <core/DispatchQueue.h>

#include <algorithm>

namespace ai {

namespace {

bool hasSize(const gfx::Size& size) {
    return size.width > 0 && size.height > 0;
}

// `frame` scaled by `factor` about `anchor`, which stays where it is.
gfx::Rect scaledAbout(const gfx::Rect& frame, gfx::Point anchor, double factor) {
    // The anchor keeps its relative place in the frame. With minX 100, width 200, anchor x 150 and
    // factor 2, the new minX is 100 + 50 * (1 - 2) = 50 and the width 400, so the anchor is still
    // a quarter of the way across.
    return {frame.minX() + (anchor.x - frame.minX()) * (1 - factor),
            frame.minY() + (anchor.y - frame.minY()) * (1 - factor), frame.width() * factor,
            frame.height() * factor};
}

bool isOver(ui::GestureRecognizer::State state) {
    using State = ui::GestureRecognizer::State;
    // Cancelled and failed gestures count as over too, so an interrupted one still gets its
    // clamping and its grid hidden.
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

} // namespace

void AIBackgroundResizeView::initialize() {
    ui::View::initialize();
    setupViews();
}

void AIBackgroundResizeView::setupViews() {
    setClipsToBounds(true);
    m_imageView = ui::make<ui::ImageView>();
    addSubview(m_imageView);
    m_resizeMaskView =
        ui::make<AIBackgroundResizeMaskView>(gfx::Rect{0, 0, bounds().width(), bounds().height()});
    addSubview(m_resizeMaskView);

    // The recognizers added to this view store these handlers. A strong capture would have the
    // view keep itself alive through them.
    auto weak = weakAs<AIBackgroundResizeView>();
    auto action = [weak](void (AIBackgroundResizeView::*method)(ui::GestureRecognizer&)) {
        return [weak, method](ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                (self.get()->*method)(recognizer);
        };
    };
    auto pinch = ui::make<ui::PinchGestureRecognizer>(action(&AIBackgroundResizeView::handleScale));
    auto pan = ui::make<ui::PanGestureRecognizer>(action(&AIBackgroundResizeView::handleMove));
    auto doubleTap = ui::make<ui::TapGestureRecognizer>(action(&AIBackgroundResizeView::handleDoubleTap));
    doubleTap->setNumberOfTapsRequired(2);
    for (const std::shared_ptr<ui::GestureRecognizer>& recognizer :
         {std::shared_ptr<ui::GestureRecognizer>(pinch), std::shared_ptr<ui::GestureRecognizer>(pan),
          std::shared_ptr<ui::GestureRecognizer>(doubleTap)}) {
        // As their delegate, this view is the one asked whether two of its gestures may run
        // together.
        recognizer->setDelegate(weakAs<AIBackgroundResizeView>());
        recognizer->setCancelsTouchesInView(false);
        addGestureRecognizer(recognizer);
    }
}

void AIBackgroundResizeView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_resizeMaskView->setFrame({0, 0, bounds().width(), bounds().height()});
    // The frame must be current before the photo is fitted into it.
    m_resizeMaskView->layoutIfNeeded();
    // While the flag is set, each layout pass fits the photo anew. After a pinch has cleared it, a
    // layout pass leaves the user's scale and position alone.
    if (m_shouldLayoutSubview)
        resetImageLayout();
}

// Fits the whole photo into the crop frame at the middle of the view. The centre is set before the
// checks, so it is right even when there is no photo or no crop size yet. The fit reads the image
// view's image, while clamping and rendering read m_image.
void AIBackgroundResizeView::resetImageLayout() {
    m_imageView->setCenter({bounds().midX(), bounds().midY()});
    const auto image = m_imageView->image();
    const gfx::Rect& crop = m_resizeMaskView->cropRect();
    if (!image || !hasSize(image->size()) || !hasSize(crop.size))
        return;
    const gfx::Size size = image->size();
    // The 1.0 keeps small photos from being enlarged. A 3000 x 2000 photo in a 300 x 300 crop
    // gives max(10, 6.67, 1) = 10 and is shown at 300 x 200; a 200 x 100 photo gives 1 and keeps
    // its size.
    const double k = std::max({size.width / crop.width(), size.height / crop.height(), 1.0});
    // Setting the bounds resizes about the centre, so the position set above holds.
    m_imageView->setBounds({0, 0, size.width / k, size.height / k});
}

void AIBackgroundResizeView::handleDoubleTap(ui::GestureRecognizer&) {
    // Hands the placement back to layout, so later layout passes keep the photo fitted.
    m_shouldLayoutSubview = true;
    ui::View::animate(kResetDuration, [this] { resetImageLayout(); });
}

void AIBackgroundResizeView::handleScale(ui::GestureRecognizer& recognizer) {
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(recognizer);
    using State = ui::GestureRecognizer::State;
    // The anchor is fixed when the pinch begins and stays set after it ends, because
    // clampImageScale needs it. For two touches at (100, 200) and (300, 400) the loop yields their
    // midpoint, (200, 300).
    if (pinch.state() == State::Began) {
        m_scaleAnchorPoint.reset();
        for (std::size_t i = 0; i < pinch.numberOfTouches(); ++i) {
            const gfx::Point touch = pinch.location(i, this);
            m_scaleAnchorPoint = m_scaleAnchorPoint ? gfx::Point{(m_scaleAnchorPoint->x + touch.x) / 2,
                                                                 (m_scaleAnchorPoint->y + touch.y) / 2}
                                                    : touch;
        }
    } else if (pinch.state() == State::Changed && m_scaleAnchorPoint) {
        // From here on the scale is the user's own, and a layout pass must not undo it.
        m_shouldLayoutSubview = false;
        m_imageView->setFrame(scaledAbout(m_imageView->frame(), *m_scaleAnchorPoint, pinch.scale()));
        setGridHidden(false);
    }
    // Each step applies only the change since the last one.
    pinch.setScale(1);
    if (isOver(pinch.state())) {
        // The limits apply only now, so during the pinch the photo may grow or shrink past them.
        clampImageScale();
        setGridHidden(true);
    }
}

void AIBackgroundResizeView::handleMove(ui::GestureRecognizer& recognizer) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const gfx::Point translation = pan.translation(this);
    const gfx::Point center = m_imageView->center();
    // The shift is applied in whatever state the recognizer reports, so movement delivered with
    // the first or last event is not lost. Zeroing the translation afterwards makes the next
    // reading a difference; otherwise earlier movement would be added again.
    m_imageView->setCenter({center.x + translation.x, center.y + translation.y});
    pan.setTranslation({0, 0}, this);
    if (pan.state() == ui::GestureRecognizer::State::Changed)
        setGridHidden(false);
    if (isOver(pan.state())) {
        clampImagePosition();
        setGridHidden(true);
    }
}

bool AIBackgroundResizeView::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& recognizer,
                                                                            ui::GestureRecognizer& other) {
    // Pinch and pan may work together, but a recognizer attached to some other view does not run
    // alongside them through this answer.
    return recognizer.view() == this && other.view() == this;
}

void AIBackgroundResizeView::clampImageScale() {
    const gfx::Rect& crop = m_resizeMaskView->cropRect();
    if (!m_image || !hasSize(m_image->size()) || !hasSize(crop.size))
        return;
    const gfx::Rect frame = m_imageView->frame();
    // Too large on either side: shrink about the pinch anchor, so the spot between the fingers
    // stays put. The smaller factor brings both sides within the limit. Were kMaximumScale 4, a
    // 1500 x 600 frame over a 300 x 300 crop would get min(0.8, 2) = 0.8 and end at 1200 x 480.
    if (m_scaleAnchorPoint &&
        (frame.width() > kMaximumScale * crop.width() || frame.height() > kMaximumScale * crop.height())) {
        const double k = std::min(kMaximumScale * crop.width() / frame.width(),
                                  kMaximumScale * crop.height() / frame.height());
        m_imageView->setFrame(scaledAbout(frame, *m_scaleAnchorPoint, k));
        return;
    }
    const double least = kMinimumScale;
    if (frame.width() < least * crop.width() || frame.height() < least * crop.height()) {
        const double boxWidth = crop.width() * least;
        const double boxHeight = crop.height() * least;
        const gfx::Size image = m_image->size();
        // Too small on either side: fit the photo, in its own proportions, into the smallest
        // allowed box. For a 150 x 150 box and a 3000 x 2000 photo, 1 < 1.5 holds, so the width
        // leads and the result is 150 x 100. Only the bounds change, so the centre stays.
        const gfx::Size fitted = boxWidth / boxHeight < image.width / image.height
                                     ? gfx::Size{boxWidth, boxWidth * image.height / image.width}
                                     : gfx::Size{boxHeight * image.width / image.height, boxHeight};
        m_imageView->setBounds({0, 0, fitted.width, fitted.height});
    }
}

void AIBackgroundResizeView::clampImagePosition() {
    const gfx::Rect& crop = m_resizeMaskView->cropRect();
    gfx::Rect frame = m_imageView->frame();
    const double w = frame.width();
    const double h = frame.height();
    // At least the share kKeptInside of the photo's width stays within the crop, whichever side it
    // is dragged to. With a share of 0.25, a crop from 0 to 300 and a width of 200, x is held
    // between 0 + 50 - 200 = -150 and 300 - 50 = 250. The vertical limit works the same way.
    const double x =
        std::max(std::min(frame.minX(), crop.maxX() - kKeptInside * w), crop.minX() + kKeptInside * w - w);
    const double y =
        std::max(std::min(frame.minY(), crop.maxY() - kKeptInside * h), crop.minY() + kKeptInside * h - h);
    m_imageView->setFrame({x, y, w, h});
}

void AIBackgroundResizeView::setGridHidden(bool hidden) {
    m_resizeMaskView->gridLayer()->setHidden(hidden);
}

void AIBackgroundResizeView::renderPlacement(std::function<void(Image)> completion) {
    // Both rectangles are copied here, so the background block works on plain numbers and does not
    // touch the views.
    const gfx::Rect crop = m_resizeMaskView->cropRect();
    const gfx::Rect placed = m_imageView->frame();
    // Nothing to scale to without a frame; nothing to draw without a photo.
    if (!m_image || !hasSize(crop.size)) {
        // This call happens before renderPlacement returns, unlike the one at the end, so callers
        // must be ready for both.
        completion(nullptr);
        return;
    }
    // The longer crop side becomes kRenderSide pixels. Were that 1200, a 300 x 200 crop would give
    // s = 4 and a 1200 x 800 bitmap. Fractions are cut off by the conversion to int.
    const double s = kRenderSide / std::max(crop.width(), crop.height());
    const int width = int(s * crop.width());
    const int height = int(s * crop.height());
    // Our contexts have a top-left origin: the photo's offset is measured from the frame's top edge.
    const gfx::Rect drawn{placed.minX() - crop.minX(), placed.minY() - crop.minY(), placed.width(),
                          placed.height()};
    core::DispatchQueue::global().async(
        [photo = m_image, s, width, height, drawn, completion = std::move(completion)]() mutable {
            Image rendered;
            gfx::BitmapContext bitmap(width, height, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
            // Without a valid bitmap the image stays null, and the completion still runs with it.
            if (bitmap.isValid()) {
                // Scaling the context first lets the photo be drawn in view coordinates. What lies
                // outside the crop falls outside the bitmap and is cut off.
                bitmap.context().scale(s, s);
                bitmap.context().drawImage(*photo, drawn);
                rendered = bitmap.makeImage();
            }
            core::DispatchQueue::main().async([completion = std::move(completion),
                                               rendered = std::move(rendered)] { completion(rendered); });
        });
}

} // namespace ai
