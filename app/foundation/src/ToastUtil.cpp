/*
 * Shows short error toasts through the progress HUD. Each public method passes a text key to
 * showToast, which looks up the text and shows it with a shared picture.
 */
#include <foundation/ToastUtil.h>

#include <foundation/LanguageUtil.h>

#include <ui/ImageAssets.h>
#include <ui/ProgressHUD.h>

#include <string>
#include <string_view>

namespace foundation {

namespace {

void showToast(std::string_view key) {
    // These are static HUD settings shared with any other user of the HUD, so they are set again
    // before each toast.
    ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
    ui::ProgressHUD::setMaximumDismissTimeInterval(ToastUtil::kMaximumDisplayTime);
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::None);
    ui::ProgressHUD::setImagesTinted(false);
    std::string status = LanguageUtil::stringWithKey(key);
    // Both toasts share this picture; without it the text still shows, as an error toast.
    if (auto image = ui::ImageAssets::named("network_unavailable"))
        ui::ProgressHUD::showImage(std::move(image), status);
    else
        ui::ProgressHUD::showError(status);
}

} // namespace

void ToastUtil::showNetworkUnavailable() {
    showToast("network_unavailable_topic");
}

void ToastUtil::showDownloadFailed() {
    showToast("download_failed");
}

} // namespace foundation
