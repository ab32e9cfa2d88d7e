#pragma once

#include <ui/GestureRecognizerDelegate.h>
#include <ui/NavigationController.h>

namespace foundation {

// The app's navigation controller; it decides itself when its edge-swipe pop gesture may begin:
// - a top screen adopting PopByGestureRecognizerDelegate answers alone;
// - otherwise the pop needs at least two screens and a visible screen other than the root,
// - and no animated transition under way.
// A touch that starts on a slider never reaches the gesture. Main thread only.
class BaseNavigationController : public ui::NavigationController, public ui::GestureRecognizerDelegate {
public:
    using ui::NavigationController::NavigationController;

    void viewDidLoad() override;

    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                             const ui::Touch& touch) override;
};

} // namespace foundation
