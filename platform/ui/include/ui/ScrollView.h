#pragma once

#include <ui/View.h>

#include <gfx/EdgeInsets.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace ui {

// A view that shows a movable window onto content larger than itself.
//
// The content offset is the origin of the bounds: subviews are placed in
// content coordinates and move as the offset changes. The offset may range
// from (-left inset, -top inset) to contentSize + (right, bottom inset) minus
// the bounds size; the content insets are used as given (nothing adjusts
// them for the safe area). Dragging moves the content, beyond the edges with
// a rubber band when `bounces` is on; lifting lets it decelerate on the run
// loop's clock (exponentially towards where it will rest, which the delegate
// may change), settle on whole pages with paging on, and spring back inside
// the edges. A pinch zooms the delegate's viewForZooming() about the pinch
// centre between the minimum and maximum zoom scale.
//
// Touches: the pan (panGestureRecognizer()) claims drags; a touch delay holds
// the content's touches back briefly (delaysContentTouches) so a drag never
// reaches the content, and with canCancelContentTouches a drag that starts
// after the content got its touches cancels them. A scroll view that can
// move along one axis only lets drags along the other one pass to the
// scroll views around it. Wheel scrolling moves the content at once; a
// scroll view that cannot move that way passes it up the responder chain.
//
// Main thread only. Create with make<ScrollView>().
class ScrollView : public View {
public:
    using View::View;
    ~ScrollView() override;

    gfx::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(gfx::Point offset);
    // Animated: eases to the offset over a short time, reporting each frame
    // through scrollViewDidScroll and the end through
    // scrollViewDidEndScrollingAnimation. Stops any deceleration.
    void setContentOffset(gfx::Point offset, bool animated);
    gfx::Size contentSize() const { return m_contentSize; }
    void setContentSize(gfx::Size size);
    gfx::EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const gfx::EdgeInsets& inset);

    // The offsets the content rests between.
    gfx::Point minimumContentOffset() const;
    gfx::Point maximumContentOffset() const;

    std::weak_ptr<ScrollViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Observers told after every change of the content offset (after the delegate), in the order they
    // were added. The id removes the observer again.
    using ContentOffsetObserver = std::function<void(ScrollView&)>;
    std::uint64_t addContentOffsetObserver(ContentOffsetObserver observer);
    void removeContentOffsetObserver(std::uint64_t id);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    // Let a drag move (and bounce) along an axis even when the content fits.
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool bounce) { m_alwaysBounceHorizontal = bounce; }
    // Share of the speed kept per millisecond while decelerating.
    static constexpr double decelerationRateNormal = 0.998;
    static constexpr double decelerationRateFast = 0.99;
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate);

    // Thin bars showing which part of the content is visible; they appear
    // while the content moves and fade out shortly after it stops.
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows);
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows);
    // The indicator bars' layers (for inspection; they sit above the content).
    const std::shared_ptr<Layer>& verticalScrollIndicator() const { return m_verticalIndicator; }
    const std::shared_ptr<Layer>& horizontalScrollIndicator() const { return m_horizontalIndicator; }

    // Zooming.
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale);
    // Zooms so that `rect` (in the zoomed view's own, unscaled space) fills the
    // bounds as far as the aspect allows, centred, the scale clamped to the
    // minimum and maximum and the offset to the content. Tells the delegate
    // when the zoom begins and when it has ended.
    void zoom(const gfx::Rect& rect, bool animated);

    // Touches.
    PanGestureRecognizer& panGestureRecognizer() const { return *m_pan; }
    PinchGestureRecognizer& pinchGestureRecognizer() const { return *m_pinch; }
    bool delaysContentTouches() const;
    void setDelaysContentTouches(bool delays);
    bool canCancelContentTouches() const;
    void setCanCancelContentTouches(bool cancels);

    // A finger is on the content (possibly not yet dragging).
    bool isTracking() const { return m_tracking; }
    // A drag is moving the content.
    bool isDragging() const { return m_dragging; }
    // The content moves on after a drag.
    bool isDecelerating() const { return m_motion == Motion::Decelerating; }
    bool isZooming() const { return m_zooming; }

    void scrollWheel(gfx::Point delta) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    void initialize() override;
    // Subclasses lay out their content here too; call the base first.
    void layoutSubviews() override;

private:
    friend class ScrollViewPan;
    enum class Motion { None, Decelerating, Animating };

    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    gfx::Point clamped(gfx::Point offset) const;
    void applyOffset(gfx::Point offset);
    void handlePan();
    void handlePinch();
    void beginTracking();
    void endTracking();
    void endDrag();
    gfx::Point pageTarget(gfx::Point offset, gfx::Point velocity) const;
    void startMotion(Motion motion, gfx::Point target, double rate);
    void stopMotion();
    void tick();
    void ensureTicking();
    void applyZoom(double scale, gfx::Point contentPoint, gfx::Point visiblePoint);
    void endZoomReport();
    void animateZoom(double scale);
    View* zoomView() const;
    void showIndicators();
    void scheduleIndicatorFade();
    void updateIndicators();

    gfx::Size m_contentSize;
    gfx::EdgeInsets m_contentInset;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::map<std::uint64_t, ContentOffsetObserver> m_offsetObservers;
    std::uint64_t m_lastOffsetObserver{0};
    bool m_scrollEnabled{true};
    bool m_pagingEnabled{false};
    bool m_bounces{true};
    bool m_alwaysBounceVertical{false};
    bool m_alwaysBounceHorizontal{false};
    double m_decelerationRate{decelerationRateNormal};
    bool m_showsVerticalIndicator{true};
    bool m_showsHorizontalIndicator{true};

    double m_zoomScale{1};
    double m_minimumZoomScale{1};
    double m_maximumZoomScale{1};

    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<PinchGestureRecognizer> m_pinch;
    std::shared_ptr<TouchDelayGestureRecognizer> m_touchDelay;

    bool m_tracking{false};
    bool m_dragging{false};
    bool m_zooming{false};
    gfx::Point m_dragStartOffset;

    // Zoom anchor: the point of the zoomed view (its own unscaled space) kept
    // under a point of the visible area, and the scale when a pinch began.
    gfx::Point m_zoomContentPoint;
    gfx::Point m_zoomVisiblePoint;
    double m_pinchStartScale{1};
    std::shared_ptr<GestureRecognizerDelegate> m_pinchDelegate;

    // Frame-driven movement (deceleration, animated offsets and zooms).
    Motion m_motion{Motion::None};
    gfx::Point m_motionTarget;
    gfx::Point m_motionStart;
    double m_motionRate{0};      // exponential approach, per second (negative)
    double m_motionStartTime{0}; // animations
    double m_motionDuration{0};
    double m_zoomFrom{1};
    double m_zoomTo{1};
    bool m_animatingZoom{false};
    // Zooming to a rectangle also moves the anchor's place on screen, and
    // reports its end.
    gfx::Point m_zoomVisibleFrom;
    gfx::Point m_zoomVisibleTo;
    bool m_zoomReportsEnd{false};
    double m_lastTick{0};
    std::shared_ptr<DisplayLink> m_link;

    std::shared_ptr<Layer> m_verticalIndicator;
    std::shared_ptr<Layer> m_horizontalIndicator;
    double m_indicatorOpacity{0};
    // Clock time from which the indicators fade; negative while shown.
    double m_indicatorFadeStart{-1};
};

} // namespace ui
