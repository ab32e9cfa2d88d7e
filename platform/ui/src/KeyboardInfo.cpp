/*
 * Carries the keyboard's begin and end frames and its animation's duration and curve in a
 * notification's user info, with from() reading back what userInfo() writes under the same four
 * keys.
 */
#include <ui/KeyboardNotifications.h>

#include <any>

namespace ui {

namespace {

// A missing key and a value of another type both give null, because any_cast on a pointer does not
// throw; from() then returns nullopt rather than a half-filled result.
template <class T> const T* lookUp(const core::Notification::UserInfo& info, const char* key) {
    auto found = info.find(key);
    return found == info.end() ? nullptr : std::any_cast<T>(&found->second);
}

} // namespace

std::optional<KeyboardInfo> KeyboardInfo::from(const core::Notification& notification) {
    const auto& info = notification.userInfo;
    const auto* begin = lookUp<gfx::Rect>(info, keyboardFrameBeginUserInfoKey);
    const auto* end = lookUp<gfx::Rect>(info, keyboardFrameEndUserInfoKey);
    const auto* duration = lookUp<double>(info, keyboardAnimationDurationUserInfoKey);
    const auto* curve = lookUp<View::AnimationCurve>(info, keyboardAnimationCurveUserInfoKey);
    if (!begin || !end || !duration || !curve)
        return std::nullopt;
    return KeyboardInfo{*begin, *end, *duration, *curve};
}

core::Notification::UserInfo KeyboardInfo::userInfo() const {
    return {
        {keyboardFrameBeginUserInfoKey, beginFrame},
        {keyboardFrameEndUserInfoKey, endFrame},
        {keyboardAnimationDurationUserInfoKey, animationDuration},
        {keyboardAnimationCurveUserInfoKey, animationCurve},
    };
}

} // namespace ui
