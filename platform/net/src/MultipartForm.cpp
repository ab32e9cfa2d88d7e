/*
 * Collects fields and files and writes them out as a multipart/form-data body with its matching
 * content type. The boundary is chosen on first need and remembered, so contentType and body agree
 * in whichever order they are called. Adding a part forgets it, so a content type read before that
 * no longer fits the body.
 */
#include <net/MultipartForm.h>

#include <core/Hex.h>

#include <random>

namespace net {

namespace {

// Keeps a name inside its quotes: the characters that could end the quoted string or the header line
// are written percent-encoded, as browsers do.
std::string quotedValue(std::string_view text) {
    // For example, a"b becomes "a%22b", with the outer quotes included.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

// Header values must not carry line breaks either.
std::string singleLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

// The 17-character prefix and 32 random hex digits make 49 characters, within the 70 that the
// multipart standard allows, and none of them needs quoting in the header.
std::string randomBoundary() {
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 15);
    std::string boundary = "corvane-boundary-";
    for (int i = 0; i < 32; ++i)
        boundary += core::hex::digit(static_cast<unsigned>(pick(device)));
    return boundary;
}

} // namespace

void MultipartForm::addField(std::string_view name, std::string_view value) {
    m_parts.push_back(Part{std::string(name), {}, {}, std::string(value), false});
    // The new part's bytes have not been checked against the current boundary, so it must be
    // chosen again.
    m_boundary.clear();
}

void MultipartForm::addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                            std::string_view bytes) {
    m_parts.push_back(
        Part{std::string(name), std::string(fileName), std::string(contentType), std::string(bytes), true});
    m_boundary.clear();
}

void MultipartForm::chooseBoundary() const {
    if (!m_boundary.empty())
        return;
    for (;;) {
        std::string candidate = randomBoundary();
        bool clash = false;
        // A boundary occurring inside a part's bytes could end that part early, so a clashing
        // candidate is thrown away and another drawn.
        for (const auto& part : m_parts)
            clash = clash || part.bytes.find(candidate) != std::string::npos;
        if (!clash) {
            m_boundary = std::move(candidate);
            return;
        }
    }
}

std::string MultipartForm::contentType() const {
    chooseBoundary();
    return "multipart/form-data; boundary=" + m_boundary;
}

std::string MultipartForm::body() const {
    chooseBoundary();
    std::string out;
    for (const auto& part : m_parts) {
        out += "--" + m_boundary + "\r\n";
        out += "Content-Disposition: form-data; name=" + quotedValue(part.name);
        if (part.isFile)
            out += "; filename=" + quotedValue(part.fileName);
        out += "\r\n";
        if (part.isFile)
            out += "Content-Type: " +
                   singleLine(part.contentType.empty() ? "application/octet-stream" : part.contentType) +
                   "\r\n";
        // The empty line ends the part's headers. The line break after the bytes belongs to the
        // next delimiter, not to the content, so binary data comes through unchanged.
        out += "\r\n";
        out += part.bytes;
        out += "\r\n";
    }
    // The trailing dashes mark the end of the form; a form without parts consists of this line
    // alone.
    out += "--" + m_boundary + "--\r\n";
    return out;
}

} // namespace net
