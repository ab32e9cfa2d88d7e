#pragma once

#include <ui/Forward.h>

namespace ui {

// Questions a recogniser asks before acting. Held weakly; the defaults allow
// everything except recognising together with another recogniser.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;

    // Asked when the recogniser is about to leave the possible state; false
    // makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // Asked at touch-down; false keeps the touch from the recogniser for its
    // whole life.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    // Whether the two may recognise at the same time (either one's delegate
    // answering yes is enough).
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                                GestureRecognizer& /*other*/) {
        return false;
    }
};

} // namespace ui
