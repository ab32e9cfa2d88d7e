#pragma once

#include <services/MailMessage.h>

#include <functional>
#include <memory>

namespace services {

enum class MailComposeResult { Sent, Cancelled, Failed };

// Writing a mail in the user's mail program. The completion runs once, on the main queue, never inside
// the call. Main thread only.
class MailComposer {
public:
    using Completion = std::function<void(MailComposeResult)>;

    virtual ~MailComposer() = default;

    // True when a mail program can take the mail now. The caller shows its own alert otherwise.
    virtual bool canSendMail() = 0;
    // Hands the mail over. Sent means the mail program took it; what the user does there is theirs.
    virtual void compose(const MailMessage& message, Completion completion) = 0;

    // The program's composer: a DesktopMailComposer until replaced.
    static std::shared_ptr<MailComposer> shared();
    // Replaces it (a RecordingMailComposer in tests); null brings back the desktop one.
    static void setShared(std::shared_ptr<MailComposer> composer);
};

// Hands mail to the desktop's mail program. It can send mail when a desktop session exists and a mail
// handler is registered ("xdg-mime query default x-scheme-handler/mailto" answers a name). A mail is
// written as an .eml file (MimeMessage) in a new folder of mode 0700 inside the private temporary
// folder, the file of mode 0600, its attachments beside it; then "xdg-email" gets the subject, a plain
// body, each attachment's path and the recipients, each as one argument; without xdg-email (or for an
// HTML body) "xdg-open" gets the .eml file. Exit status 0 reports Sent, anything else Failed. The files
// stay for the mail program to read.
class DesktopMailComposer final : public MailComposer {
public:
    bool canSendMail() override;
    void compose(const MailMessage& message, Completion completion) override;
};

// A fake composer for tests: canSendMail() answers what the test set, each composed message is kept,
// and every compose ends with the chosen result.
class RecordingMailComposer final : public MailComposer {
public:
    void setCanSendMail(bool canSend) { m_canSendMail = canSend; }
    void setResult(MailComposeResult result) { m_result = result; }
    const std::vector<MailMessage>& messages() const { return m_messages; }

    bool canSendMail() override { return m_canSendMail; }
    void compose(const MailMessage& message, Completion completion) override;

private:
    bool m_canSendMail{true};
    MailComposeResult m_result{MailComposeResult::Sent};
    std::vector<MailMessage> m_messages;
};

} // namespace services
