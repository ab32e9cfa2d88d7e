#pragma once

#include <string>
#include <vector>

namespace services {

struct MailAttachment {
    std::string data;
    // Empty: "application/octet-stream".
    std::string mimeType;
    std::string fileName;

    bool operator==(const MailAttachment& other) const = default;
};

// A mail for the user to send from their mail program.
struct MailMessage {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool isHTML{false};
    std::vector<MailAttachment> attachments;

    bool operator==(const MailMessage& other) const = default;
};

} // namespace services
