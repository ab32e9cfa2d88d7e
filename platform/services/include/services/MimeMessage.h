#pragma once

#include <services/MailMessage.h>

#include <ctime>
#include <optional>
#include <string>

namespace services {

// Writes a MailMessage as an RFC 5322 message with MIME parts: UTF-8 text (base64), each attachment
// base64 with its file name, non-ASCII header text as RFC 2047 encoded words (file names as RFC 2231
// parameters), and "X-Unsent: 1" so mail programs open it as a draft. Header fields must not be able to
// start new header lines: a CR or LF (or another control character) in the subject, a recipient, a
// file name or a MIME type refuses the message, as does a recipient that is not a plain address.
class MimeMessage {
public:
    // The message text, or nothing with the reason in `error`.
    static std::optional<std::string> encode(const MailMessage& message, std::time_t date,
                                             std::string* error = nullptr);

    static std::string base64(std::string_view bytes);
    // True for a plain address: no spaces, control characters or any of ",;<>\"()[]\\", one "@" with text
    // on both sides, and not starting with "-".
    static bool isPlainAddress(std::string_view address);
};

} // namespace services
