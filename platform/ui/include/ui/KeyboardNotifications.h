#pragma once

#include <ui/View.h>

#include <core/Notification.h>

#include <gfx/Rect.h>

#include <optional>

namespace ui {

// The notifications a window posts on core::NotificationCenter::defaultCenter()
// when its simulated keyboard comes up (a text input became first responder)
// or goes away (the last one resigned). "Will" is posted at once, "did" when
// the keyboard's animation has ended on the run loop's clock.
inline constexpr const char* keyboardWillShowNotification = "KeyboardWillShow";
inline constexpr const char* keyboardDidShowNotification = "KeyboardDidShow";
inline constexpr const char* keyboardWillHideNotification = "KeyboardWillHide";
inline constexpr const char* keyboardDidHideNotification = "KeyboardDidHide";

// User-info keys of those notifications. Frames are gfx::Rect in window
// coordinates (the keyboard spans the window's width at its bottom), the
// duration a double in seconds, the curve a View::AnimationCurve.
inline constexpr const char* keyboardFrameBeginUserInfoKey = "KeyboardFrameBegin";
inline constexpr const char* keyboardFrameEndUserInfoKey = "KeyboardFrameEnd";
inline constexpr const char* keyboardAnimationDurationUserInfoKey = "KeyboardAnimationDuration";
inline constexpr const char* keyboardAnimationCurveUserInfoKey = "KeyboardAnimationCurve";

// The user info of a keyboard notification, read back with its types checked.
struct KeyboardInfo {
    gfx::Rect beginFrame;
    gfx::Rect endFrame;
    double animationDuration{0};
    View::AnimationCurve animationCurve{View::AnimationCurve::EaseInOut};

    // Nothing when a key is missing or holds another type.
    static std::optional<KeyboardInfo> from(const core::Notification& notification);
    core::Notification::UserInfo userInfo() const;
};

} // namespace ui
