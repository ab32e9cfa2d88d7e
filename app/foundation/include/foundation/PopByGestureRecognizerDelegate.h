#pragma once

namespace foundation {

// Adopted by screens that must sometimes refuse to be left with the edge-swipe gesture: when such a screen
// is on top of a BaseNavigationController, its answer alone decides whether the gesture may begin.
class PopByGestureRecognizerDelegate {
public:
    virtual ~PopByGestureRecognizerDelegate() = default;
    virtual bool canPopByGestureRecognizer() const = 0;
};

} // namespace foundation
