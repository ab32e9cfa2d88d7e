#pragma once

#include <photos/SharePlatformType.h>

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace photos {

// Hands a finished picture to another program, to the mail program or to the printer, through the
// desktop hand-offs (ui::Application's URLs, services::ShareService, MailComposer, PrintService). What
// is handed off is always a file holding the picture given (ShareFile). Alerts (app missing, no mail
// account, a print or "open in" that failed) appear over the key window's top controller; without one
// nothing is shown. Main thread only.
class ShareUtil {
public:
    static ShareUtil& shared();

    // `localIdentifier`: the photo-library identifier of the saved picture, when known.
    void share(const std::shared_ptr<const gfx::Image>& image, SharePlatformType type,
               const std::optional<std::string>& localIdentifier = std::nullopt);

    // The app check address of a target (the Instagram library address with an identifier, which is
    // percent-encoded); nothing for mail, print and other.
    static std::optional<std::string> checkURL(SharePlatformType type,
                                               const std::optional<std::string>& localIdentifier);
    // The app's name in the "not installed" alert; nothing for mail, print and other.
    static std::optional<std::string> appName(SharePlatformType type);

private:
    void openIfInstalled(const std::shared_ptr<const gfx::Image>& image, const std::string& url,
                         const std::string& name);
    void openInMenu(const std::shared_ptr<const gfx::Image>& image);
    void sendMail(const std::shared_ptr<const gfx::Image>& image);
    void print(const std::shared_ptr<const gfx::Image>& image);
    static void showAlert(const std::string& message);
};

} // namespace photos
