/*
 * Draws a crop rectangle over a dimmed background and lets the user resize it by its edges and
 * corners. A pan picks a handle through hitZone, then each move sends the current rectangle
 * through resizedRect, which either returns the clipped free shape or hands a scale to
 * aspectLockedRect. Mask, outline and corner dots are all derived from m_cropRect, so a change to
 * it has to be followed by updatePaths. When the drag ends, the listener receives the dragged
 * rectangle first, and then setAspect fits the marquee to the view again with the new ratio.
 */
#include <photos/CropMarqueeView.h>

#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ShapeLayer.h>

#include <gfx/Color.h>
#include <gfx/Path.h>

#include <algorithm>
#include <cmath>

namespace photos {

RectLocation hitZone(gfx::Point point, const gfx::Rect& rect) {
    constexpr double t = CropMarqueeView::kTolerance;
    const bool nearMinX = std::abs(point.x - rect.minX()) < t;
    const bool nearMaxX = std::abs(point.x - rect.maxX()) < t;
    const bool nearMinY = std::abs(point.y - rect.minY()) < t;
    const bool nearMaxY = std::abs(point.y - rect.maxY()) < t;
    // Corners are tested before edges because a point near a corner also passes the edge tests and
    // would otherwise resize one side only.
    if (nearMinX && nearMinY)
        return RectLocation::topLeft;
    if (nearMaxX && nearMinY)
        return RectLocation::topRight;
    if (nearMaxX && nearMaxY)
        return RectLocation::bottomRight;
    if (nearMinX && nearMaxY)
        return RectLocation::bottomLeft;
    if (nearMinY)
        return RectLocation::top;
    if (nearMaxY)
        return RectLocation::bottom;
    if (nearMinX)
        return RectLocation::left;
    if (nearMaxX)
        return RectLocation::right;
    return RectLocation::other;
}

namespace {

bool tooSmall(const gfx::Rect& rect) {
    return rect.size.width < CropMarqueeView::kMinimumSide ||
           rect.size.height < CropMarqueeView::kMinimumSide;
}

} // namespace

// Moves the dragged edge or corner to p while the opposite one stays put. The candidate serves
// free mode, the scale serves locked mode: with rect {20, 20, 120, 120}, dragging the right edge
// to x = 200 gives width 180 and scale 1.5.
gfx::Rect resizedRect(RectLocation location, const gfx::Rect& rect, gfx::Point p, bool isFree,
                      const MarqueeFrame& frame, const std::function<gfx::Rect(const gfx::Rect&)>& clip) {
    const double minX = rect.minX(), minY = rect.minY(), maxX = rect.maxX(), maxY = rect.maxY();
    const double width = rect.width(), height = rect.height();
    gfx::Rect candidate = rect;
    double scale = 1;
    switch (location) {
    case RectLocation::top:
        candidate = {minX, p.y, width, maxY - p.y};
        scale = candidate.size.height / height;
        break;
    case RectLocation::bottom:
        candidate = {minX, minY, width, p.y - minY};
        scale = candidate.size.height / height;
        break;
    case RectLocation::left:
        candidate = {p.x, minY, maxX - p.x, height};
        scale = candidate.size.width / width;
        break;
    case RectLocation::right:
        candidate = {minX, minY, p.x - minX, height};
        scale = candidate.size.width / width;
        break;
    case RectLocation::topLeft:
        candidate = {p.x, p.y, maxX - p.x, maxY - p.y};
        break;
    case RectLocation::topRight:
        candidate = {minX, p.y, p.x - minX, maxY - p.y};
        break;
    case RectLocation::bottomLeft:
        candidate = {p.x, minY, maxX - p.x, p.y - minY};
        break;
    case RectLocation::bottomRight:
        candidate = {minX, minY, p.x - minX, p.y - minY};
        break;
    case RectLocation::other:
        break;
    }
    switch (location) {
    case RectLocation::topLeft:
    case RectLocation::topRight:
    case RectLocation::bottomLeft:
    case RectLocation::bottomRight:
        // A corner drag yields two scales and the larger wins: growing 120 x 120 to 180 x 150
        // gives max(1.5, 1.25) = 1.5.
        scale = std::max(candidate.size.width / width, candidate.size.height / height);
        break;
    default:
        break;
    }
    // Returning the old rectangle makes the marquee stop at its minimum. Dragging past the
    // opposite edge gives a negative side, which a positive minimum rejects too.
    if (tooSmall(candidate))
        return rect;
    if (isFree)
        return clip ? clip(candidate) : candidate;
    return aspectLockedRect(location, rect, scale, frame);
}

// Scales both sides by s, caps them to the inset area when an aspect is set, then places the
// result so that the edge or corner opposite the handle does not move.
gfx::Rect aspectLockedRect(RectLocation location, const gfx::Rect& rect, double s,
                           const MarqueeFrame& frame) {
    double width = rect.width() * s;
    double height = rect.height() * s;
    if (frame.aspect) {
        const double aspect = *frame.aspect;
        const double maxWidth = frame.bounds.width - 2 * frame.contentInset;
        const double maxHeight = frame.bounds.height - 2 * frame.contentInset;
        // Same comparison as in fullSizeRect, so both agree on the limiting side. With bounds 400
        // x 600, inset 20 and aspect 2, a width of 400 is cut to 360 and the height becomes 180.
        if (aspect > frame.bounds.width / frame.bounds.height) {
            if (width > maxWidth) {
                width = maxWidth;
                height = width / aspect;
            }
        } else if (height > maxHeight) {
            height = maxHeight;
            width = aspect * height;
        }
    }
    gfx::Point origin = rect.origin;
    switch (location) {
    case RectLocation::top:
        // Edge handles grow evenly about the middle of the other axis. For the left edge of {20,
        // 20, 120, 120} and s = 1.1, the side is 132 and the origin (140 - 132, 80 - 66) = (8,
        // 14).
        origin = {rect.midX() - width / 2, rect.maxY() - height};
        break;
    case RectLocation::bottom:
        origin = {rect.midX() - width / 2, rect.minY()};
        break;
    case RectLocation::left:
        origin = {rect.maxX() - width, rect.midY() - height / 2};
        break;
    case RectLocation::right:
        origin = {rect.minX(), rect.midY() - height / 2};
        break;
    case RectLocation::topLeft:
        origin = {rect.maxX() - width, rect.maxY() - height};
        break;
    case RectLocation::topRight:
        origin = {rect.minX(), rect.maxY() - height};
        break;
    case RectLocation::bottomLeft:
        origin = {rect.maxX() - width, rect.minY()};
        break;
    case RectLocation::bottomRight:
        origin = {rect.minX(), rect.minY()};
        break;
    case RectLocation::other:
        return rect;
    }
    const gfx::Rect result{origin, {width, height}};
    // Checked again because an edge drag changed one side of the candidate, while the lock shrinks
    // the other side as well.
    return tooSmall(result) ? rect : result;
}

// Gives the largest centred rectangle of the aspect inside the inset bounds. For 400 x 600, inset
// 20 and aspect 1, the width limits: 360 x 360 at (20, 120).
gfx::Rect fullSizeRect(gfx::Size bounds, double contentInset, double aspect) {
    double width = 0;
    double height = 0;
    if (aspect > bounds.width / bounds.height) {
        width = bounds.width - 2 * contentInset;
        height = width / aspect;
    } else {
        height = bounds.height - 2 * contentInset;
        width = height * aspect;
    }
    return {(bounds.width - width) / 2, (bounds.height - height) / 2, width, height};
}

void CropMarqueeView::initialize() {
    View::initialize();
    setupMarquee();
}

void CropMarqueeView::setupMarquee() {
    setBackgroundColor(gfx::Color::clear());
    m_backgroundLayer = ui::make<ui::Layer>();
    m_backgroundLayer->setBackgroundColor(gfx::Color::black().withAlphaComponent(kDimmingAlpha));
    layer()->addSublayer(m_backgroundLayer);
    m_maskLayer = ui::make<ui::ShapeLayer>();
    m_maskLayer->setFillColor(gfx::Color::white());
    // The mask decides where the dimming shows; updatePaths cuts the crop rectangle out of it.
    m_backgroundLayer->setMask(m_maskLayer);

    m_lineLayer = ui::make<ui::ShapeLayer>();
    m_lineLayer->setStrokeColor(foundation::ColorUtilities::mainColor());
    m_lineLayer->setFillColor(gfx::Color::clear());
    m_lineLayer->setLineWidth(kLineWidth);
    layer()->addSublayer(m_lineLayer);

    // This size lasts only while no aspect is set, as setAspect then keeps the size and just
    // centres it.
    m_cropRect = {20, 20, 120, 120};
    for (int i = 0; i < 4; ++i) {
        auto dot = ui::make<ui::View>(gfx::Rect{0, 0, kDotSide, kDotSide});
        dot->layer()->setCornerRadius(kDotSide / 2);
        dot->setBackgroundColor(foundation::ColorUtilities::mainColor());
        addSubview(dot);
        // The order of the dots matters: updatePaths derives each corner from the index.
        m_actionDotViews.push_back(std::move(dot));
    }
    // The view owns the recognizer, so a strong capture here would keep the view alive through its
    // own handler.
    auto weak = weakAs<CropMarqueeView>();
    addGestureRecognizer(ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handleZoomPan(static_cast<ui::PanGestureRecognizer&>(recognizer));
    }));
}

// A layout pass fits the marquee anew through setAspect, so with an aspect set, a rectangle
// dragged but not yet released returns to full size.
void CropMarqueeView::layoutSubviews() {
    View::layoutSubviews();
    m_backgroundLayer->setFrame(bounds());
    m_maskLayer->setFrame(bounds());
    setAspect(m_aspect);
}

// With a value, the marquee takes the full size for that ratio; without one, it keeps its size and
// moves to the centre.
void CropMarqueeView::setAspect(std::optional<double> aspect) {
    m_aspect = aspect;
    if (aspect)
        m_cropRect = fullSizeRect(bounds().size, contentInset, *aspect);
    else
        m_cropRect = {
            {(bounds().width() - m_cropRect.width()) / 2, (bounds().height() - m_cropRect.height()) / 2},
            m_cropRect.size};
    updatePaths();
}

void CropMarqueeView::updatePaths() {
    gfx::Path mask = gfx::Path::rect(bounds());
    // The reversed inner rectangle winds against the outer one, so under a non-zero fill the two
    // cancel and leave a hole where the photo shows undimmed.
    mask.addPath(gfx::Path::rect(m_cropRect).reversed());
    m_maskLayer->setPath(std::move(mask));
    // The remainder picks the column and the quotient the row: index 2 gives column 0, row 1, the
    // bottom left corner.
    for (size_t i = 0; i < m_actionDotViews.size(); ++i)
        m_actionDotViews[i]->setCenter({m_cropRect.minX() + m_cropRect.width() * double(i % 2),
                                        m_cropRect.minY() + m_cropRect.height() * double(i / 2)});
    m_lineLayer->setPath(gfx::Path::rect(m_cropRect));
}

// Refusing points away from the handles lets touches inside the marquee reach the views below,
// which is how the photo can be panned and zoomed.
ui::View* CropMarqueeView::hitTest(gfx::Point point, const ui::Event* event) {
    if (hitZone(point, m_cropRect) == RectLocation::other)
        return nullptr;
    return View::hitTest(point, event);
}

MarqueeFrame CropMarqueeView::marqueeFrame() const {
    return {bounds().size, contentInset, m_aspect};
}

gfx::Rect CropMarqueeView::resizedRect(RectLocation location, const gfx::Rect& rect, gfx::Point point) {
    std::function<gfx::Rect(const gfx::Rect&)> clip;
    // The lambda holds the owner strongly, but only for this call. Without a delegate, clip stays
    // empty and a free candidate is used as it is.
    if (auto owner = delegate.lock())
        clip = [this, owner](const gfx::Rect& candidate) { return owner->clipRectToImage(*this, candidate); };
    return photos::resizedRect(location, rect, point, isFree, marqueeFrame(), clip);
}

void CropMarqueeView::handleZoomPan(ui::PanGestureRecognizer& pan) {
    const gfx::Point p = pan.location(this);
    // The handle is fixed when the pan begins, so the drag keeps its edge even when the finger
    // strays from it or the rectangle stops at its minimum.
    if (pan.state() == ui::GestureRecognizer::State::Began)
        m_pointLocation = hitZone(p, m_cropRect);
    // Points outside the view are ignored, leaving the last rectangle in place.
    if (bounds().contains(p)) {
        m_cropRect = resizedRect(m_pointLocation, m_cropRect, p);
        updatePaths();
    }
    if (pan.state() == ui::GestureRecognizer::State::Ended && cropSizeHasChanged) {
        // The listener must run before setAspect, since it maps the rectangle to the photo at the
        // place where the user let go. The copy keeps the ratio independent of what the callback
        // does to m_cropRect.
        const gfx::Rect dragged = m_cropRect;
        cropSizeHasChanged(*this, dragged);
        setAspect(dragged.width() / dragged.height());
    }
}

} // namespace photos
