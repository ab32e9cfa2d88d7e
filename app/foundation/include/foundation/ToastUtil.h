#pragma once

namespace foundation {

// Short status toasts on the shared HUD: dark, no mask (the screen beneath stays touchable), images in
// their own colours, gone within half a second. These are set as the HUD's process-wide defaults and stay
// in force for later HUDs. The texts are localised at the moment of showing. Main thread only.
class ToastUtil {
public:
    ToastUtil() = delete;

    // Shown instead of network work that cannot start while the network is unreachable.
    static void showNetworkUnavailable();
    static void showDownloadFailed();

    static constexpr double kMaximumDisplayTime = 0.5;
};

} // namespace foundation
