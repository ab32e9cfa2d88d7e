#pragma once

#include <services/MailComposer.h>
#include <services/MailMessage.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}

namespace home {

struct FeedbackFacts;

// The feedback mail as handed to the user's mail program: the message, and what happens when the mail
// program is done with it. Main thread only.
class FeedbackMailViewController {
public:
    explicit FeedbackMailViewController(services::MailMessage message) : m_message(std::move(message)) {}

    const services::MailMessage& message() const { return m_message; }
    // The mail program's answer: logged, whatever it is; nothing of the app stays open.
    void mailComposeController(services::MailComposeResult result) const;

private:
    services::MailMessage m_message;
};

// The feedback mail: the localised subject, `recipients`, the body of `facts` and the log file attached
// as "Corvane.log" (none when it cannot be read), handed to services::MailComposer::shared(). Without a
// mail program an alert ("alert_feedback_nologin", one "ok") over `presenter` says so and nothing is
// returned. Without `attachLog` the log stays out (a mail to an address other than the app's own).
std::shared_ptr<FeedbackMailViewController> sendFeedbackMail(ui::ViewController& presenter,
                                                             std::vector<std::string> recipients,
                                                             const FeedbackFacts& facts,
                                                             bool attachLog = true);
// The same with the facts of now.
std::shared_ptr<FeedbackMailViewController> sendFeedbackMail(ui::ViewController& presenter,
                                                             std::vector<std::string> recipients);

} // namespace home
