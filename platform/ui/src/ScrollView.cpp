/*
 * Scrolls by moving the origin of the view's own bounds, driven by a pan, a wheel, a pinch or
 * calls from code. Nearly all movement ends in applyOffset, which redraws the indicators and tells
 * the delegate and the observers. One motion runs at a time, either decelerating or animating, and
 * tick advances it on a display link that also fades the indicators and is dropped when both are
 * done. A new motion is started after stopMotion, which also closes an unfinished zoom report. Pan
 * and pinch may run together, and the pinch then owns the offset until it ends.
 */
#include <ui/DisplayLink.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/ScrollView.h>
#include <ui/ScrollViewDelegate.h>
#include <ui/TimingFunction.h>
#include <ui/TouchDelayGestureRecognizer.h>

#include <core/RunLoop.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// How far a drag can pull the content past an edge: the further it goes, the
// less it follows, never more than the view's own extent.
double rubberBand(double overshoot, double extent) {
    // The division below needs a positive extent. An overshoot of 100 in a view of 500 gives (1 -
    // 1 / 1.11) * 500, about 49.5 points.
    if (extent <= 0)
        return 0;
    return (1.0 - 1.0 / (overshoot * 0.55 / extent + 1.0)) * extent;
}

// Springing back inside the edges and settling on a page take this rate
// (per second) whatever the deceleration rate.
constexpr double settleRate = -10.0;
// Movement stops once it is this close to where it rests.
constexpr double restDistance = 0.5;
// A lift faster than this (points per second) turns the page.
constexpr double pageFlickSpeed = 200.0;
constexpr double animationDuration = 0.3;
// Seconds the indicators stay fully visible before the fade begins.
constexpr double indicatorHold = 0.5;
constexpr double indicatorFade = 0.25;
constexpr double indicatorThickness = 3.0;
constexpr double indicatorMargin = 3.0;
constexpr double indicatorMinimumLength = 36.0;

// Motion and fade times are compared with each other, so they all have to come from this one
// clock.
double now() {
    return core::RunLoop::main().now();
}

// Turns the share of speed kept each millisecond into an exponential rate per second: 0.998 gives
// about -2. The clamp keeps the result below zero, so endDrag can divide by it and tick decays
// instead of growing.
double rateFromDeceleration(double perMillisecond) {
    return 1000.0 * std::log(std::clamp(perMillisecond, 0.5, 0.9999));
}

} // namespace

// The scroll view's pan: also tells it when fingers go down and lift, so it
// knows when it is tracking and can stop a deceleration at touch-down.
class ScrollViewPan final : public PanGestureRecognizer {
protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override {
        // Equal counts mean that no finger was down before these, so tracking begins once per
        // gesture and not for fingers added later.
        if (numberOfTouches() == touches.size()) {
            if (auto* scroll = dynamic_cast<ScrollView*>(view()))
                scroll->beginTracking();
        }
        PanGestureRecognizer::touchesBegan(touches, event);
    }
    void touchesEnded(const TouchSet& touches, const Event& event) override {
        // Compared before the base class handles the lift, since that may change the number of
        // touches.
        bool last = touches.size() >= numberOfTouches();
        PanGestureRecognizer::touchesEnded(touches, event);
        if (last) {
            if (auto* scroll = dynamic_cast<ScrollView*>(view()))
                scroll->endTracking();
        }
    }
    void touchesCancelled(const TouchSet& touches, const Event& event) override {
        PanGestureRecognizer::touchesCancelled(touches, event);
        if (auto* scroll = dynamic_cast<ScrollView*>(view()))
            scroll->endTracking();
    }
};

namespace {

// Lets the scroll view's pinch run together with its own pan (two fingers
// may move and zoom at once).
class PinchWithPan final : public GestureRecognizerDelegate {
public:
    // The pan is kept as a bare pointer because it is only compared by address, never
    // dereferenced.
    explicit PinchWithPan(const GestureRecognizer* pan) : m_pan(pan) {}
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                        GestureRecognizer& other) override {
        return &other == m_pan;
    }

private:
    const GestureRecognizer* m_pan;
};

} // namespace

// The display link is told to stop here rather than at its next callback, where the weak pointer
// would have expired.
ScrollView::~ScrollView() {
    if (m_link)
        m_link->invalidate();
}

void ScrollView::initialize() {
    View::initialize();
    setClipsToBounds(true);
    // The recognizers belong to this view, so their handlers hold it weakly; a strong pointer
    // would form a cycle and keep the view alive.
    std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();

    m_pan = make<ScrollViewPan>();
    m_pan->addTarget([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->handlePan();
    });
    addGestureRecognizer(m_pan);

    m_pinch = make<PinchGestureRecognizer>();
    m_pinch->addTarget([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->handlePinch();
    });
    // The pan has to exist by now, because the delegate recognises it by address.
    m_pinchDelegate = std::make_shared<PinchWithPan>(m_pan.get());
    m_pinch->setDelegate(m_pinchDelegate);
    addGestureRecognizer(m_pinch);

    m_touchDelay = make<TouchDelayGestureRecognizer>();
    addGestureRecognizer(m_touchDelay);

    // The bars start transparent and stay so until showIndicators raises their shared opacity.
    for (auto* indicator : {&m_verticalIndicator, &m_horizontalIndicator}) {
        *indicator = make<Layer>();
        (*indicator)->setBackgroundColor(gfx::Color::grey(0, 0.35));
        (*indicator)->setCornerRadius(indicatorThickness / 2);
        (*indicator)->setOpacity(0);
        layer()->addSublayer(*indicator);
    }
}

// ---- Offsets -----------------------------------------------------------------

gfx::Point ScrollView::minimumContentOffset() const {
    return {-m_contentInset.left, -m_contentInset.top};
}

// With content 1000 high, a bottom inset of 20 and a view of 600, the largest y is 420. Content
// smaller than the view makes the maximum equal the minimum, so it never falls below it.
gfx::Point ScrollView::maximumContentOffset() const {
    gfx::Size size = bounds().size;
    gfx::Point minimum = minimumContentOffset();
    return {std::max(minimum.x, m_contentSize.width + m_contentInset.right - size.width),
            std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - size.height)};
}

// std::clamp needs low <= high on both axes, which maximumContentOffset guarantees.
gfx::Point ScrollView::clamped(gfx::Point offset) const {
    gfx::Point minimum = minimumContentOffset();
    gfx::Point maximum = maximumContentOffset();
    return {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)};
}

// The slack keeps rounding from making a view scrollable: content of 400.4 in a view of 400 does
// not count as wider.
bool ScrollView::canScrollHorizontally() const {
    return m_alwaysBounceHorizontal ||
           m_contentSize.width + m_contentInset.horizontal() > bounds().size.width + restDistance;
}

bool ScrollView::canScrollVertically() const {
    return m_alwaysBounceVertical ||
           m_contentSize.height + m_contentInset.vertical() > bounds().size.height + restDistance;
}

// The offset is taken as given, even beyond the edges. A deceleration is not stopped: its next
// tick goes on from this offset towards the old target.
void ScrollView::setContentOffset(gfx::Point offset) {
    if (m_motion == Motion::Animating)
        stopMotion();
    applyOffset(offset);
}

void ScrollView::setContentOffset(gfx::Point offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    stopMotion();
    // No animation starts when the view is already there, so scrollViewDidEndScrollingAnimation is
    // not sent either.
    if (offset == contentOffset())
        return;
    m_motionStart = contentOffset();
    m_motionTarget = offset;
    m_motionStartTime = now();
    m_motionDuration = animationDuration;
    m_motion = Motion::Animating;
    ensureTicking();
}

// An unchanged offset returns early, so the delegate and observers hear only of real movement. The
// local `self` keeps the view alive should one of their callbacks release it.
void ScrollView::applyOffset(gfx::Point offset) {
    gfx::Rect b = bounds();
    if (b.origin == offset)
        return;
    auto self = sharedAs<ScrollView>();
    setBounds({offset, b.size});
    setNeedsLayout();
    if (m_dragging || m_motion == Motion::Decelerating)
        showIndicators();
    updateIndicators();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
    // Copied: an observer may add or remove observers.
    auto observers = m_offsetObservers;
    for (auto& [id, observer] : observers) {
        // An observer removed by an earlier one in this round is still in the copy, but must not
        // be called any more.
        if (m_offsetObservers.contains(id))
            observer(*this);
    }
}

std::uint64_t ScrollView::addContentOffsetObserver(ContentOffsetObserver observer) {
    // Ids count upwards and are not reused, so removing with an old id cannot hit a newer
    // observer.
    const std::uint64_t id = ++m_lastOffsetObserver;
    m_offsetObservers.emplace(id, std::move(observer));
    return id;
}

void ScrollView::removeContentOffsetObserver(std::uint64_t id) {
    m_offsetObservers.erase(id);
}

// Only the size and the bars change here; the offset stays where it is, even if the new edges now
// lie inside it. applyZoom clamps the offset itself afterwards.
void ScrollView::setContentSize(gfx::Size size) {
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    updateIndicators();
    setNeedsLayout();
}

void ScrollView::setContentInset(const gfx::EdgeInsets& inset) {
    m_contentInset = inset;
    updateIndicators();
}

// Stops the pan, while scrollWheel checks the flag for itself. Setting the offset from code still
// works.
void ScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

void ScrollView::setDecelerationRate(double rate) {
    m_decelerationRate = std::clamp(rate, 0.5, 0.9999);
}

// The touch delay recognizer's enabled flag is the only record of this setting.
bool ScrollView::delaysContentTouches() const {
    return m_touchDelay->isEnabled();
}

void ScrollView::setDelaysContentTouches(bool delays) {
    m_touchDelay->setEnabled(delays);
}

bool ScrollView::canCancelContentTouches() const {
    return m_pan->cancelsTouchesInView();
}

void ScrollView::setCanCancelContentTouches(bool cancels) {
    m_pan->setCancelsTouchesInView(cancels);
}

// ---- Dragging ------------------------------------------------------------------

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // A pinch needs a view to zoom and a real range of scales; with equal limits it does not
    // begin.
    if (&recognizer == m_pinch.get())
        return zoomView() && m_maximumZoomScale > m_minimumZoomScale;
    if (&recognizer == m_pan.get()) {
        bool horizontal = canScrollHorizontally();
        bool vertical = canScrollVertically();
        gfx::Point moved = m_pan->translation(this);
        // Leave drags this view cannot follow to the scroll views around it.
        if (!horizontal && !vertical)
            return false;
        // A view that scrolls along one axis refuses drags that are mainly along the other:
        // movement of (3, 10) is refused by a horizontal one. An exact diagonal is accepted.
        if (horizontal && !vertical && std::abs(moved.y) > std::abs(moved.x))
            return false;
        if (vertical && !horizontal && std::abs(moved.x) > std::abs(moved.y))
            return false;
    }
    return View::gestureRecognizerShouldBegin(recognizer);
}

// Runs at touch-down, before any pan is recognised. Only a deceleration is caught here; an
// animated scroll runs on until the pan begins and handlePan stops it.
void ScrollView::beginTracking() {
    m_tracking = true;
    // A finger on moving content catches it.
    if (m_motion == Motion::Decelerating)
        stopMotion();
}

void ScrollView::endTracking() {
    m_tracking = false;
}

void ScrollView::handlePan() {
    auto self = sharedAs<ScrollView>();
    switch (m_pan->state()) {
    case GestureRecognizer::State::Began: {
        stopMotion();
        m_dragging = true;
        // Dropping the movement made so far keeps the content from jumping. From here on the
        // translation counts from m_dragStartOffset, so the two must be reset together.
        m_pan->setTranslation({}, this);
        m_dragStartOffset = contentOffset();
        showIndicators();
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewWillBeginDragging(*this);
        break;
    }
    case GestureRecognizer::State::Changed: {
        // During a pinch applyZoom places the content, and following the pan as well would move it
        // twice.
        if (m_zooming || !m_dragging)
            break;
        gfx::Point moved = m_pan->translation(this);
        // The content follows the finger, so the offset goes the other way: a finger moving down
        // by 30 lowers y by 30.
        gfx::Point proposed = m_dragStartOffset - moved;
        gfx::Point minimum = minimumContentOffset();
        gfx::Point maximum = maximumContentOffset();
        gfx::Size size = bounds().size;
        // Works out one axis: an axis that cannot scroll keeps its current value, one inside the
        // edges follows exactly, and one past an edge either stretches or stops there. With low 0
        // and extent 500, a proposed -100 becomes about -49.5 when bouncing and 0 when not.
        auto follow = [&](double value, double low, double high, double extent, bool allowed,
                          double current) {
            if (!allowed)
                return current;
            if (value < low)
                return m_bounces ? low - rubberBand(low - value, extent) : low;
            if (value > high)
                return m_bounces ? high + rubberBand(value - high, extent) : high;
            return value;
        };
        gfx::Point current = contentOffset();
        applyOffset(
            {follow(proposed.x, minimum.x, maximum.x, size.width, canScrollHorizontally(), current.x),
             follow(proposed.y, minimum.y, maximum.y, size.height, canScrollVertically(), current.y)});
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        if (m_dragging)
            endDrag();
        break;
    default:
        break;
    }
}

// Pages are counted from offset zero in steps of the view's size. With an extent of 300, a drag
// from 300 to 390 stands at page 1.3: a lift at speed 500 rounds up to page 2 and rests at 600, a
// slow one rounds back to page 1 at 300. The last clamp brings the result inside the edges, which
// may not fall on a page boundary.
gfx::Point ScrollView::pageTarget(gfx::Point offset, gfx::Point velocity) const {
    gfx::Size size = bounds().size;
    auto page = [](double position, double start, double speed, double extent) {
        if (extent <= 0)
            return position;
        double current = position / extent;
        double from = std::round(start / extent);
        double index = std::round(current);
        if (speed > pageFlickSpeed)
            index = std::ceil(current);
        else if (speed < -pageFlickSpeed)
            index = std::floor(current);
        // A flick turns one page at most.
        return std::clamp(index, from - 1, from + 1) * extent;
    };
    return clamped({page(offset.x, m_dragStartOffset.x, velocity.x, size.width),
                    page(offset.y, m_dragStartOffset.y, velocity.y, size.height)});
}

void ScrollView::endDrag() {
    auto self = sharedAs<ScrollView>();
    m_dragging = false;
    gfx::Point offset = contentOffset();
    gfx::Point velocity;
    // A cancelled pan, or one lifted during a pinch, leaves the velocity at zero and so gets no
    // throw.
    if (m_pan->state() == GestureRecognizer::State::Ended && !m_zooming) {
        gfx::Point fingers = m_pan->velocity(this);
        velocity = {canScrollHorizontally() ? -fingers.x : 0, canScrollVertically() ? -fingers.y : 0};
    }
    // An exponential slowdown from speed v covers -v / rate in total. At 1000 points per second
    // and a rate of about -2, the content comes to rest some 500 points on, unless an edge is
    // nearer.
    double rate = rateFromDeceleration(m_decelerationRate);
    gfx::Point target;
    if (m_pagingEnabled)
        target = pageTarget(offset, velocity);
    else
        target = clamped(offset - velocity / rate);
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillEndDragging(*this, velocity, target);
    // Clamped after the call, so that whatever the delegate did to the target or the edges, the
    // motion ends within them.
    target = clamped(target);
    bool outside = clamped(offset) != offset;
    bool decelerate =
        std::abs(target.x - offset.x) > restDistance || std::abs(target.y - offset.y) > restDistance;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidEndDragging(*this, decelerate);
    if (decelerate) {
        // Outside the edges or when paging, the target no longer matches the throw, so the faster
        // fixed rate brings the content there.
        startMotion(Motion::Decelerating, target, m_pagingEnabled || outside ? settleRate : rate);
    } else {
        applyOffset(target);
        scheduleIndicatorFade();
    }
}

// ---- Frame-driven movement -------------------------------------------------------

void ScrollView::startMotion(Motion motion, gfx::Point target, double rate) {
    m_motion = motion;
    m_motionTarget = target;
    m_motionStart = contentOffset();
    m_motionRate = rate;
    m_motionStartTime = now();
    ensureTicking();
}

void ScrollView::stopMotion() {
    // The motion is cleared before the delegate can be called, so a callback finds the view
    // already at rest.
    m_motion = Motion::None;
    m_animatingZoom = false;
    // A zoom to a rectangle cut short still ends.
    endZoomReport();
}

void ScrollView::endZoomReport() {
    if (!m_zoomReportsEnd)
        return;
    // Cleared before the call, so a delegate that stops motion or scrolls from its callback does
    // not get a second report.
    m_zoomReportsEnd = false;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidEndZooming(*this, zoomView(), m_zoomScale);
}

// One link serves both movement and the indicator fade. The tick time is set only when a link is
// created, so that idle time before it does not count as elapsed.
void ScrollView::ensureTicking() {
    if (m_link)
        return;
    m_lastTick = now();
    std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
    m_link = DisplayLink::create([weak](DisplayLink& link) {
        if (auto self = weak.lock())
            self->tick();
        else
            link.invalidate();
    });
}

void ScrollView::tick() {
    auto self = sharedAs<ScrollView>();
    double time = now();
    double elapsed = std::max(0.0, time - m_lastTick);
    m_lastTick = time;

    if (m_motion == Motion::Decelerating) {
        // The distance left shrinks by the same factor for the same time, whatever the frame rate.
        // At rate -10, a frame of 1/60 second keeps about 0.85 of it, so 100 points left become
        // about 85.
        double keep = std::exp(m_motionRate * elapsed);
        gfx::Point current = contentOffset();
        gfx::Point next = m_motionTarget - (m_motionTarget - current) * keep;
        bool rested = std::abs(m_motionTarget.x - next.x) < restDistance &&
                      std::abs(m_motionTarget.y - next.y) < restDistance;
        if (rested) {
            // Ending the motion before applyOffset keeps that call from showing the indicators
            // again, and a motion started by a callback is not wiped out afterwards.
            m_motion = Motion::None;
            applyOffset(m_motionTarget);
            scheduleIndicatorFade();
            if (auto delegate = m_delegate.lock())
                delegate->scrollViewDidEndDecelerating(*this);
        } else {
            applyOffset(next);
        }
    } else if (m_motion == Motion::Animating) {
        double progress = std::clamp((time - m_motionStartTime) / m_motionDuration, 0.0, 1.0);
        double eased = TimingFunction::easeInEaseOut()(progress);
        // A zoom to a rectangle also slides the held point towards the middle of the view, while
        // setZoomScale keeps it in one place. The pending end report is what tells them apart.
        if (m_animatingZoom && m_zoomReportsEnd)
            applyZoom(m_zoomFrom + (m_zoomTo - m_zoomFrom) * eased, m_zoomContentPoint,
                      m_zoomVisibleFrom + (m_zoomVisibleTo - m_zoomVisibleFrom) * eased);
        else if (m_animatingZoom)
            applyZoom(m_zoomFrom + (m_zoomTo - m_zoomFrom) * eased, m_zoomContentPoint, m_zoomVisiblePoint);
        else
            applyOffset(m_motionStart + (m_motionTarget - m_motionStart) * eased);
        if (progress >= 1) {
            // Read first, because stopMotion clears the flag.
            bool wasZoom = m_animatingZoom;
            stopMotion();
            if (!wasZoom) {
                if (auto delegate = m_delegate.lock())
                    delegate->scrollViewDidEndScrollingAnimation(*this);
            } else {
                endZoomReport();
            }
        }
    }

    // A negative start means that no fade is due. A fade 0.1 seconds old gives 1 - 0.1 / 0.25, an
    // opacity of 0.6.
    if (m_indicatorFadeStart >= 0 && time >= m_indicatorFadeStart) {
        m_indicatorOpacity = std::max(0.0, 1.0 - (time - m_indicatorFadeStart) / indicatorFade);
        if (m_indicatorOpacity <= 0)
            m_indicatorFadeStart = -1;
        updateIndicators();
    }

    // The link must outlive the motion while a fade is waiting or running. Setting it to null lets
    // ensureTicking create a new one.
    if (m_motion == Motion::None && m_indicatorFadeStart < 0 && m_link) {
        m_link->invalidate();
        m_link = nullptr;
    }
}

// ---- Wheel ---------------------------------------------------------------------

void ScrollView::scrollWheel(gfx::Point delta) {
    if (!m_scrollEnabled) {
        View::scrollWheel(delta);
        return;
    }
    gfx::Point usable{canScrollHorizontally() ? delta.x : 0, canScrollVertically() ? delta.y : 0};
    gfx::Point offset = contentOffset();
    // The wheel stops hard at the edges, without the stretch of a drag.
    gfx::Point target = clamped(offset + usable);
    if (target == offset) {
        // At an edge, or not movable this way: the views around may scroll.
        View::scrollWheel(delta);
        return;
    }
    stopMotion();
    showIndicators();
    applyOffset(target);
    // Comes last, since showIndicators cancels any fade already scheduled.
    scheduleIndicatorFade();
}

// ---- Zooming -------------------------------------------------------------------

View* ScrollView::zoomView() const {
    // The delegate is asked anew each time. Only a direct subview is accepted, because applyZoom
    // places the view in this view's content coordinates; callers treat null as zooming being
    // unavailable.
    auto delegate = m_delegate.lock();
    if (!delegate)
        return nullptr;
    View* view = delegate->viewForZooming(const_cast<ScrollView&>(*this));
    return view && view->superview() == this ? view : nullptr;
}

// Zero and negative scales are ignored. The current scale is left alone until the next zoom.
void ScrollView::setMinimumZoomScale(double scale) {
    if (scale > 0)
        m_minimumZoomScale = scale;
}

void ScrollView::setMaximumZoomScale(double scale) {
    if (scale > 0)
        m_maximumZoomScale = scale;
}

void ScrollView::setZoomScale(double scale, bool animated) {
    View* view = zoomView();
    if (!view)
        return;
    // The inner max keeps the bounds in order if the maximum was set below the minimum; the
    // minimum then wins.
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    // Zoom about the middle of what is visible.
    gfx::Size size = bounds().size;
    m_zoomVisiblePoint = {size.width / 2, size.height / 2};
    // The same point is held in two ways: in the zoomed view's own coordinates, which do not
    // change with the scale, and as a distance from the visible corner. applyZoom brings the two
    // together again.
    m_zoomContentPoint = view->convertFrom(contentOffset() + m_zoomVisiblePoint, this);
    stopMotion();
    if (!animated || scale == m_zoomScale) {
        applyZoom(scale, m_zoomContentPoint, m_zoomVisiblePoint);
        return;
    }
    animateZoom(scale);
}

void ScrollView::zoom(const gfx::Rect& rect, bool animated) {
    View* view = zoomView();
    if (!view || rect.width() <= 0 || rect.height() <= 0)
        return;
    auto self = sharedAs<ScrollView>();
    gfx::Size size = bounds().size;
    // The smaller ratio lets the whole rectangle fit: 100 by 200 in a view of 300 by 400 gives
    // min(3, 2) = 2.
    double scale = std::clamp(std::min(size.width / rect.width(), size.height / rect.height()),
                              m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    // Stopping first sends the end of an earlier zoom before this one's beginning is announced.
    stopMotion();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillBeginZooming(*this, view);
    // The rectangle's centre moves to the middle of the bounds as the scale changes.
    m_zoomContentPoint = {rect.x() + rect.width() / 2, rect.y() + rect.height() / 2};
    m_zoomVisibleFrom = view->convert(m_zoomContentPoint, this) - contentOffset();
    m_zoomVisibleTo = {size.width / 2, size.height / 2};
    m_zoomReportsEnd = true;
    if (!animated) {
        applyZoom(scale, m_zoomContentPoint, m_zoomVisibleTo);
        endZoomReport();
        return;
    }
    animateZoom(scale);
}

// Expects the caller to have set the content point and the visible points. It shares the Animating
// motion with plain scrolling, and m_animatingZoom makes tick change the scale instead of the
// offset.
void ScrollView::animateZoom(double scale) {
    m_zoomFrom = m_zoomScale;
    m_zoomTo = scale;
    m_animatingZoom = true;
    m_motionStartTime = now();
    m_motionDuration = animationDuration;
    m_motion = Motion::Animating;
    ensureTicking();
}

void ScrollView::applyZoom(double scale, gfx::Point contentPoint, gfx::Point visiblePoint) {
    View* view = zoomView();
    if (!view || scale <= 0)
        return;
    auto self = sharedAs<ScrollView>();
    m_zoomScale = scale;
    gfx::Size unscaled = view->bounds().size;
    // The zoomed view's frame starts at the content origin and grows with it.
    view->setTransform(gfx::AffineTransform::scale(scale, scale));
    // Scaling works about the centre, so the centre has to move to keep the frame at the origin: a
    // width of 200 at scale 2 puts it at 200, and the frame runs from 0 to 400.
    view->setCenter({unscaled.width * scale / 2, unscaled.height * scale / 2});
    setContentSize({unscaled.width * scale, unscaled.height * scale});
    gfx::Point anchored = view->convert(contentPoint, this);
    // The transform, centre and content size must be set by now, as the conversion and the edges
    // depend on them. A held point now at 100 that should appear 30 from the corner gives an
    // offset of 70; near an edge the clamp wins and the point shifts.
    applyOffset(clamped(anchored - visiblePoint));
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidZoom(*this);
}

void ScrollView::handlePinch() {
    auto self = sharedAs<ScrollView>();
    View* view = zoomView();
    auto state = m_pinch->state();
    if (state == GestureRecognizer::State::Began) {
        // m_zooming stays false, so the later events of this pinch are ignored too.
        if (!view)
            return;
        stopMotion();
        m_zooming = true;
        m_pinchStartScale = m_zoomScale;
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewWillBeginZooming(*this, view);
        // The fingers' starting centroid fixes the content point they hold.
        gfx::Point centre = m_pinch->location(this);
        m_zoomContentPoint = view->convertFrom(centre, this);
    }
    if (!m_zooming)
        return;
    if (state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed) {
        // The pinch's scale is relative to its start, so it multiplies the scale held then:
        // starting at 1.5, spreading to twice the distance gives 3 before clamping.
        double scale = std::clamp(m_pinchStartScale * m_pinch->scale(), m_minimumZoomScale,
                                  std::max(m_minimumZoomScale, m_maximumZoomScale));
        // Taken afresh for each event, so moving both fingers together drags the content along.
        gfx::Point visible = m_pinch->location(this) - contentOffset();
        applyZoom(scale, m_zoomContentPoint, visible);
        showIndicators();
        return;
    }
    // Ended or cancelled: a pan still under way goes on from here.
    m_zooming = false;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidEndZooming(*this, view, m_zoomScale);
    // The zoom has moved the offset meanwhile. Without a new start and a zeroed translation, the
    // next pan event would jump back to the old position.
    if (m_dragging) {
        m_dragStartOffset = contentOffset();
        m_pan->setTranslation({}, this);
    }
    scheduleIndicatorFade();
}

// ---- Indicators and layout ---------------------------------------------------------

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
    m_showsVerticalIndicator = shows;
    updateIndicators();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    m_showsHorizontalIndicator = shows;
    updateIndicators();
}

// Cancels a pending fade, so the bars stay until scheduleIndicatorFade is called again.
void ScrollView::showIndicators() {
    m_indicatorOpacity = 1;
    m_indicatorFadeStart = -1;
    updateIndicators();
}

void ScrollView::scheduleIndicatorFade() {
    // Bars that are already hidden have nothing to fade, and no display link is started for them.
    if (m_indicatorOpacity <= 0)
        return;
    m_indicatorFadeStart = now() + indicatorHold;
    ensureTicking();
}

void ScrollView::updateIndicators() {
    gfx::Rect b = bounds();
    gfx::Point offset = b.origin;
    gfx::Point minimum = minimumContentOffset();
    gfx::Point maximum = maximumContentOffset();
    // Gives a bar's start and length along one axis. An extent of 600 over content of 1200 gives a
    // length of 300 on a track of 594; halfway through, the bar starts at 3 + 0.5 * 294 = 150. The
    // inner min keeps the clamp's bounds in order when the track is shorter than the minimum
    // length.
    auto bar = [](double extent, double content, double position, double low, double high) {
        double track = std::max(0.0, extent - 2 * indicatorMargin);
        double length = content > 0 ? extent * extent / content : track;
        length = std::clamp(length, std::min(indicatorMinimumLength, track), track);
        double fraction = high > low ? std::clamp((position - low) / (high - low), 0.0, 1.0) : 0.0;
        return std::pair{indicatorMargin + fraction * (track - length), length};
    };
    bool vertical = m_showsVerticalIndicator &&
                    m_contentSize.height + m_contentInset.vertical() > b.size.height + restDistance;
    bool horizontal = m_showsHorizontalIndicator &&
                      m_contentSize.width + m_contentInset.horizontal() > b.size.width + restDistance;
    auto [y, height] =
        bar(b.size.height, m_contentSize.height + m_contentInset.vertical(), offset.y, minimum.y, maximum.y);
    // The bars lie in the scrolled coordinates, so the offset is added to hold them still on
    // screen.
    m_verticalIndicator->setFrame({offset.x + b.size.width - indicatorMargin - indicatorThickness,
                                   offset.y + y, indicatorThickness, height});
    m_verticalIndicator->setOpacity(vertical ? m_indicatorOpacity : 0);
    auto [x, width] =
        bar(b.size.width, m_contentSize.width + m_contentInset.horizontal(), offset.x, minimum.x, maximum.x);
    m_horizontalIndicator->setFrame({offset.x + x,
                                     offset.y + b.size.height - indicatorMargin - indicatorThickness, width,
                                     indicatorThickness});
    m_horizontalIndicator->setOpacity(horizontal ? m_indicatorOpacity : 0);
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    // Keep the bars above content added since.
    const auto& sublayers = layer()->sublayers();
    // The size test comes first, as it keeps the index below from wrapping around. The order
    // tested must match the order of adding, or the bars would be added again at every layout.
    if (sublayers.size() < 2 || sublayers.back() != m_horizontalIndicator ||
        sublayers[sublayers.size() - 2] != m_verticalIndicator) {
        layer()->addSublayer(m_verticalIndicator);
        layer()->addSublayer(m_horizontalIndicator);
    }
    updateIndicators();
}

} // namespace ui
