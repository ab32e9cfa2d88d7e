/*
 * Carries out the sharing of one picture to the chosen target. share sends Instagram with a saved
 * photo's identifier straight to the app's address, sends the other app cases through an installed
 * check to the open-in menu, and hands mail and print to their services. The menu and printing
 * take their file from ShareFile::ensure, while mail encodes its own PNG in memory. Failures the
 * user is told about go through showAlert, which presents on the top view controller and does
 * nothing if there is none.
 */
#include <photos/ShareFile.h>
#include <photos/ShareUtil.h>

#include <foundation/AppSettings.h>
#include <foundation/LanguageUtil.h>
#include <foundation/WindowLookup.h>

#include <services/MailComposer.h>
#include <services/PrintService.h>
#include <services/ShareService.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Application.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/Logger.h>
#include <core/PercentEncoding.h>

namespace photos {

namespace {

// Gives null when there is no key window, so callers test the result before they present anything.
ui::ViewController* topController() {
    auto window = foundation::keyWindow();
    if (!window)
        return nullptr;
    return foundation::topViewController(window->rootViewController().get());
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again. The pattern must not be empty: it would match at each step and the loop
    // would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

ShareUtil& ShareUtil::shared() {
    static ShareUtil instance;
    return instance;
}

// Gives the address that shows whether an app is installed, or nullopt for mail, print and other.
// The identifier matters for Instagram alone; a slash in it goes into the address as %2F, since a
// slash is not an unreserved character.
std::optional<std::string> ShareUtil::checkURL(SharePlatformType type,
                                               const std::optional<std::string>& localIdentifier) {
    switch (type) {
    case SharePlatformType::instagram:
        if (localIdentifier)
            // The identifier is data inside the address: encoded, it can only ever be the one value.
            return "instagram://library?LocalIdentifier=" +
                   core::percentEncode(*localIdentifier, core::PercentEncodingSet::Unreserved);
        return "instagram://";
    case SharePlatformType::whatsApp:
        return "whatsapp://app";
    case SharePlatformType::facebook:
        return "fb://";
    case SharePlatformType::messenger:
        return "fb-messenger-share-api://";
    case SharePlatformType::twitter:
        return "twitter://";
    case SharePlatformType::email:
    case SharePlatformType::print:
    case SharePlatformType::other:
        break;
    }
    return std::nullopt;
}

// Names the same five targets for which checkURL has an address. share dereferences both results
// without a test, so a target added to its app cases needs an entry in both switches.
std::optional<std::string> ShareUtil::appName(SharePlatformType type) {
    switch (type) {
    case SharePlatformType::instagram:
    case SharePlatformType::whatsApp:
    case SharePlatformType::facebook:
    case SharePlatformType::messenger:
    case SharePlatformType::twitter:
        return shareTitle(type);
    case SharePlatformType::email:
    case SharePlatformType::print:
    case SharePlatformType::other:
        break;
    }
    return std::nullopt;
}

void ShareUtil::share(const std::shared_ptr<const gfx::Image>& image, SharePlatformType type,
                      const std::optional<std::string>& localIdentifier) {
    switch (type) {
    case SharePlatformType::instagram:
        if (localIdentifier) {
            // With the saved photo's identifier the app opens straight on it.
            const auto url = *checkURL(type, localIdentifier);
            auto& application = ui::Application::shared();
            // This path uses the identifier alone, so no share copy of the picture is written. If
            // the address cannot be opened, the user gets an alert naming the app and the menu is
            // not offered instead.
            if (application.canOpenURL(url)) {
                application.openURL(url);
                return;
            }
            std::string message = foundation::LanguageUtil::stringWithKey("app_not_installed_title");
            replaceAll(message, "%s", *appName(type));
            showAlert(message);
            return;
        }
        // Without an identifier there is no saved photo to open on, so Instagram is handled like
        // the other apps.
        [[fallthrough]];
    case SharePlatformType::whatsApp:
    case SharePlatformType::facebook:
    case SharePlatformType::messenger:
    case SharePlatformType::twitter:
        openIfInstalled(image, *checkURL(type, std::nullopt), *appName(type));
        return;
    case SharePlatformType::email:
        sendMail(image);
        return;
    case SharePlatformType::print:
        print(image);
        return;
    case SharePlatformType::other:
        openInMenu(image);
        return;
    }
}

void ShareUtil::openIfInstalled(const std::shared_ptr<const gfx::Image>& image, const std::string& url,
                                const std::string& name) {
    // The user picks the app among the programs offered the file; no app-specific address is opened.
    if (ui::Application::shared().canOpenURL(url)) {
        openInMenu(image);
        return;
    }
    std::string message = foundation::LanguageUtil::stringWithKey("app_not_installed_title");
    // The localized text marks the place of the app's name with %s, so with the name "Facebook"
    // each %s in it becomes Facebook.
    replaceAll(message, "%s", name);
    showAlert(message);
}

void ShareUtil::openInMenu(const std::shared_ptr<const gfx::Image>& image) {
    // Tested first so that no picture is encoded or written when there is no controller on screen.
    if (!topController())
        return;
    // ensure also fails on a null picture, so a missing picture ends in the same alert as a failed
    // write.
    auto file = ShareFile::ensure(image);
    if (!file) {
        core::Logger::error("no share copy of the picture could be written: " + file.error().message);
        showAlert(foundation::LanguageUtil::stringWithKey("share_open_in_failed"));
        return;
    }
    // The callback captures nothing, and showAlert looks up the top controller anew, so the alert
    // lands on whatever screen is showing when the service answers.
    services::ShareService::shared()->openIn(*file, [](bool opened) {
        if (!opened)
            showAlert(foundation::LanguageUtil::stringWithKey("share_open_in_failed"));
    });
}

void ShareUtil::sendMail(const std::shared_ptr<const gfx::Image>& image) {
    auto composer = services::MailComposer::shared();
    if (!composer->canSendMail()) {
        showAlert(foundation::LanguageUtil::stringWithKey("alert_feedback_nologin"));
        return;
    }
    if (!topController())
        return;
    services::MailMessage message;
    message.toRecipients = {foundation::AppSettings::current().supportEmail};
    // The picture is optional here: if it is null or cannot be encoded, the composer still opens,
    // without an attachment. PNG is used whether or not the picture has alpha.
    if (image) {
        if (auto png = gfx::ImageEncoder::png(*image))
            message.attachments.push_back({std::string(png->begin(), png->end()), "image/png", "image.png"});
    }
    composer->compose(message, [](services::MailComposeResult) {});
}

void ShareUtil::print(const std::shared_ptr<const gfx::Image>& image) {
    // Unlike openInMenu, printing does not ask for a top controller first; only the alerts depend
    // on one, and showAlert tests for it itself.
    auto file = ShareFile::ensure(image);
    if (!file) {
        core::Logger::error("no copy of the picture could be written for printing: " + file.error().message);
        showAlert(foundation::LanguageUtil::stringWithKey("share_print_failed"));
        return;
    }
    services::PrintService::shared()->printImage(*file, [](bool printed) {
        if (!printed)
            showAlert(foundation::LanguageUtil::stringWithKey("share_print_failed"));
    });
}

void ShareUtil::showAlert(const std::string& message) {
    auto* top = topController();
    if (!top)
        return;
    auto alert = ui::make<ui::AlertController>("", message, ui::AlertController::Style::Alert);
    alert->addAction(ui::AlertAction::make(foundation::LanguageUtil::stringWithKey("ok"),
                                           ui::AlertAction::Style::Default));
    top->present(alert, true);
}

} // namespace photos
