/*
 * Turns a MailMessage into the text of a MIME mail: encode() first runs check(), then writes the
 * headers, then a base64 body, and wraps body and attachments in a multipart when there are
 * attachments. Validation comes first because recipients and MIME types are later pasted into
 * header lines as they are, so a line break in one would start a new header. Subjects and file
 * names may hold non-ASCII text and are encoded on the way in. No state is kept between calls.
 */
#include <services/MimeMessage.h>

#include <core/UUID.h>

#include <algorithm>
#include <cstdio>

namespace services {

namespace {

// Bytes from 0x80 up pass, so UTF-8 text is accepted. The cast matters where char is signed: 0xC3
// would otherwise be negative and count as below 0x20.
bool hasControlCharacter(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

bool isPlainASCII(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e)
            return false;
    }
    return true;
}

// Base64 in lines of 76 characters, each ended by CRLF.
std::string base64Lines(std::string_view bytes) {
    std::string encoded = MimeMessage::base64(bytes);
    std::string lines;
    // The last line may be shorter, and empty input gives no line at all: 100 encoded characters
    // become lines of 76 and 24.
    for (std::size_t at = 0; at < encoded.size(); at += 76) {
        lines += encoded.substr(at, 76);
        lines += "\r\n";
    }
    return lines;
}

// RFC 2047 encoded words of at most 45 input bytes each (so a word stays under 75 characters), never
// splitting a UTF-8 sequence, folded onto continuation lines.
std::string encodedWords(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.size(), at + 45);
        // Steps back while the next word would begin with a continuation byte (10xxxxxx): if a
        // two-byte character occupies bytes 44 and 45, the word ends at 44. The end > at + 1 test
        // keeps at least one byte per word, so malformed text made of continuation bytes alone
        // still moves the loop forward.
        while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + MimeMessage::base64(text.substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

std::string headerText(std::string_view text) {
    return isPlainASCII(text) ? std::string(text) : encodedWords(text);
}

bool isSafeFileNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == ' ' || c == '(' || c == ')';
}

// filename="name" when it is plain, else the RFC 2231 form filename*=UTF-8''percent-encoded.
std::string fileNameParameter(const std::string& parameter, std::string_view name) {
    // The characters accepted here include neither quote nor backslash, so the quoted form needs
    // no escaping. An empty name takes the encoded form.
    bool plain = !name.empty();
    for (char c : name)
        plain = plain && isSafeFileNameCharacter(c);
    if (plain)
        return parameter + "=\"" + std::string(name) + "\"";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Space and parentheses are fine inside quotes but not in the unquoted extended value, so
        // they are percent-encoded here: "é 1.txt" becomes %C3%A9%201.txt.
        if (isSafeFileNameCharacter(c) && c != ' ' && c != '(' && c != ')') {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[byte >> 4]);
            encoded.push_back(hex[byte & 15]);
        }
    }
    return parameter + "*=UTF-8''" + encoded;
}

bool isToken(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("!#$&-^_.+").find(c) != std::string_view::npos;
        if (!allowed)
            return false;
    }
    return true;
}

// The subtype runs to the end of the text, so a second slash or a parameter such as ";
// charset=UTF-8" fails the token test.
bool isMimeType(std::string_view text) {
    auto slash = text.find('/');
    return slash != std::string_view::npos && isToken(text.substr(0, slash)) &&
           isToken(text.substr(slash + 1));
}

// Uses gmtime_r so that the fixed +0000 offset is true, and own name tables because strftime would
// follow the locale. Time 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string rfc5322Date(std::time_t date) {
    std::tm parts{};
    gmtime_r(&date, &parts);
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[parts.tm_wday],
                  parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                  parts.tm_sec);
    return text;
}

bool fail(std::string* error, std::string reason) {
    if (error)
        *error = std::move(reason);
    return false;
}

// Stops at the first problem and leaves its reason in error, which may be null. An empty MIME type
// passes because encode() substitutes a default for it.
bool check(const MailMessage& message, std::string* error) {
    if (message.toRecipients.empty())
        return fail(error, "no recipient");
    for (const auto& recipient : message.toRecipients) {
        if (!MimeMessage::isPlainAddress(recipient))
            return fail(error, "a recipient is not a plain address");
    }
    if (hasControlCharacter(message.subject))
        return fail(error, "the subject holds a line break or control character");
    for (const auto& attachment : message.attachments) {
        if (attachment.fileName.empty() || hasControlCharacter(attachment.fileName))
            return fail(error, "an attachment name is empty or holds a control character");
        if (!attachment.mimeType.empty() && !isMimeType(attachment.mimeType))
            return fail(error, "an attachment's MIME type is malformed");
    }
    return true;
}

} // namespace

std::string MimeMessage::base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes yields four characters, so 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        unsigned value = (unsigned(static_cast<unsigned char>(bytes[at])) << 16) |
                         (unsigned(static_cast<unsigned char>(bytes[at + 1])) << 8) |
                         unsigned(static_cast<unsigned char>(bytes[at + 2]));
        out.push_back(alphabet[(value >> 18) & 63]);
        out.push_back(alphabet[(value >> 12) & 63]);
        out.push_back(alphabet[(value >> 6) & 63]);
        out.push_back(alphabet[value & 63]);
    }
    std::size_t rest = bytes.size() - at;
    // One or two left-over bytes are padded with zero bits to fill their last character, and "="
    // completes the group: "M" (0x4D) gives indexes 19 and 16, hence "TQ==".
    if (rest > 0) {
        unsigned value = unsigned(static_cast<unsigned char>(bytes[at])) << 16;
        if (rest == 2)
            value |= unsigned(static_cast<unsigned char>(bytes[at + 1])) << 8;
        out.push_back(alphabet[(value >> 18) & 63]);
        out.push_back(alphabet[(value >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(value >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Accepts a bare address without display name or quoting. Commas and semicolons are refused
// because encode() joins recipients with ", ", where one entry could otherwise read as two. There
// must be exactly one "@", with text on both sides; the domain itself is not examined.
bool MimeMessage::isPlainAddress(std::string_view address) {
    if (address.empty() || address.front() == '-' || hasControlCharacter(address))
        return false;
    for (char c : address) {
        if (c == ' ' || std::string_view(",;<>\"()[]\\").find(c) != std::string_view::npos)
            return false;
    }
    auto at = address.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string_view::npos;
}

std::optional<std::string> MimeMessage::encode(const MailMessage& message, std::time_t date,
                                               std::string* error) {
    if (!check(message, error))
        return std::nullopt;

    std::string to;
    for (const auto& recipient : message.toRecipients)
        to += (to.empty() ? "" : ", ") + recipient;
    std::string text = "MIME-Version: 1.0\r\nDate: " + rfc5322Date(date) + "\r\nTo: " + to +
                       "\r\nSubject: " + headerText(message.subject) + "\r\nX-Unsent: 1\r\n";
    // These headers serve in two places: they complete the top-level headers of a message without
    // attachments, or open the first part of a multipart one. The blank line at their end must
    // stay directly before the data.
    std::string bodyPart = std::string("Content-Type: ") + (message.isHTML ? "text/html" : "text/plain") +
                           "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                           base64Lines(message.body);
    if (message.attachments.empty())
        return text + bodyPart;

    // Base64 never holds "=_", so the boundary cannot occur inside a part.
    const std::string boundary = "=_corvane_" + core::UUID().uuidString();
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    text += "--" + boundary + "\r\n" + bodyPart;
    for (const auto& attachment : message.attachments) {
        // The conditional yields a temporary string in both cases, and binding it to a const
        // reference keeps it alive for the rest of this loop pass.
        const std::string& type =
            attachment.mimeType.empty() ? std::string("application/octet-stream") : attachment.mimeType;
        // Each delimiter must start on its own line. base64Lines() ends in CRLF, and for empty
        // data the blank line after the headers does the same job.
        text += "--" + boundary + "\r\nContent-Type: " + type + "; " +
                fileNameParameter("name", attachment.fileName) + "\r\nContent-Disposition: attachment; " +
                fileNameParameter("filename", attachment.fileName) +
                "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(attachment.data);
    }
    // The trailing "--" marks the end of the last part.
    text += "--" + boundary + "--\r\n";
    return text;
}

} // namespace services
