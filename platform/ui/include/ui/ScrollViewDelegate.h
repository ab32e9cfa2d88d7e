#pragma once

#include <ui/Forward.h>

#include <gfx/Point.h>

namespace ui {

// What a scroll view tells its delegate, and asks it. Held weakly; every
// method does nothing by default. All calls come on the main thread.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // The content offset changed (by a drag, deceleration, an animation, the
    // wheel, zooming or a call to setContentOffset).
    virtual void scrollViewDidScroll(ScrollView&) {}
    // A drag is about to move the content.
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // The fingers lifted. `velocity` is in points per second (content offset
    // change); `targetContentOffset` is where the content will come to rest
    // and may be changed.
    virtual void scrollViewWillEndDragging(ScrollView&, gfx::Point /*velocity*/,
                                           gfx::Point& /*targetContentOffset*/) {}
    // After the lift; `decelerate` tells whether the content keeps moving.
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*decelerate*/) {}
    // The movement after a drag has come to rest.
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // An animated setContentOffset() or scroll-to call has finished.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    // The zoom scale changed.
    virtual void scrollViewDidZoom(ScrollView&) {}
    // A pinch or zoom(toRect) is about to zoom `view`.
    virtual void scrollViewWillBeginZooming(ScrollView&, View* /*view*/) {}
    // That zoom has ended (the pinch lifted, or the animation finished) at `scale`.
    virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
    // The subview that pinching scales; none disables zooming.
    virtual View* viewForZooming(ScrollView&) { return nullptr; }
};

} // namespace ui
