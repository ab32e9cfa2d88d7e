/*
 * Tells the user in an info HUD that a feature cannot be opened; the feature's name goes only to
 * the log.
 */
#include <home/FeatureUnavailable.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>

#include <ui/ProgressHUD.h>

#include <core/Logger.h>

#include <string>

namespace home {

void reportFeatureUnavailable(std::string_view feature) {
    core::Logger::error(std::string(feature) + ": this feature's screen is not built in; nothing opens");
    // These settings belong to the HUD class, not to one message, so they are made before
    // showInfo().
    ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
    ui::ProgressHUD::setMaximumDismissTimeInterval(foundation::ToastUtil::kMaximumDisplayTime);
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::None);
    ui::ProgressHUD::showInfo(foundation::LanguageUtil::stringWithKey(kFeatureNotAvailableKey));
}

} // namespace home
