/*
 * Composes the feedback mail and hands it to the system's mail composer, or shows an alert when
 * mail cannot be sent. The message is built from the given facts and optionally the log file, then
 * stored in a controller that the composer's callback keeps alive. The outcome is only logged.
 */
#include <home/Settings/FeedbackFacts.h>
#include <home/Settings/FeedbackMailViewController.h>

#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>

#include <core/FileManager.h>
#include <core/Logger.h>

namespace home {

void FeedbackMailViewController::mailComposeController(services::MailComposeResult result) const {
    switch (result) {
    case services::MailComposeResult::Sent:
        core::Logger::info("The feedback mail went to the mail program");
        break;
    case services::MailComposeResult::Cancelled:
        core::Logger::info("The feedback mail was cancelled");
        break;
    case services::MailComposeResult::Failed:
        core::Logger::error("The mail program did not take the feedback mail");
        break;
    }
}

// Returns the mail handed to the composer, or null when the alert was shown instead. The presenter
// is used only for that alert.
std::shared_ptr<FeedbackMailViewController> sendFeedbackMail(ui::ViewController& presenter,
                                                             std::vector<std::string> recipients,
                                                             const FeedbackFacts& facts, bool attachLog) {
    using foundation::LanguageUtil;
    auto composer = services::MailComposer::shared();
    if (!composer->canSendMail()) {
        auto alert = ui::make<ui::AlertController>("", LanguageUtil::stringWithKey("alert_feedback_nologin"),
                                                   ui::AlertController::Style::Alert);
        alert->addAction(
            ui::AlertAction::make(LanguageUtil::stringWithKey("ok"), ui::AlertAction::Style::Default));
        presenter.present(alert, true);
        return nullptr;
    }
    services::MailMessage message;
    message.subject = LanguageUtil::stringWithKey("feedback_subject");
    message.toRecipients = std::move(recipients);
    message.body = feedbackMailBody(facts);
    // The body separates its facts with plain line breaks, which HTML would run together.
    message.isHTML = false;
    // A log that cannot be read gives nullopt, just like attachLog being false, and the mail then
    // goes out without an attachment.
    auto log = attachLog ? core::FileManager::readFile(foundation::FilePath::logPath()) : std::nullopt;
    if (log)
        message.attachments.push_back({std::move(*log), "application/octet-stream", "Corvane.log"});
    // The message is moved into the controller, so from here on it must be read through
    // mail->message().
    auto mail = std::make_shared<FeedbackMailViewController>(std::move(message));
    // The mail lives until the mail program answers.
    composer->compose(mail->message(),
                      [mail](services::MailComposeResult result) { mail->mailComposeController(result); });
    return mail;
}

// Uses the facts of the device at the time of the call and leaves attachLog at its declared
// default.
std::shared_ptr<FeedbackMailViewController> sendFeedbackMail(ui::ViewController& presenter,
                                                             std::vector<std::string> recipients) {
    return sendFeedbackMail(presenter, std::move(recipients), FeedbackFacts::current());
}

} // namespace home
