#pragma once

#include <net/HttpError.h>
#include <net/HttpHeaders.h>

#include <filesystem>
#include <optional>
#include <string>

namespace net {

// What came back. Data requests report every reply that arrived, whatever its status, with its status
// and body: judging the status is the caller's business. Downloads report a non-2xx status as an
// HttpStatus error, with that reply's body (cut at 64 KiB) here and no file.
struct HttpResponse {
    // 0 when no reply arrived.
    long status{0};
    HttpHeaders headers;
    std::string body;
    // The address that answered, after redirects.
    std::string url;
    // Downloads: where the body was saved.
    std::optional<std::filesystem::path> file;
    std::optional<HttpError> error;

    bool isCancelled() const { return error && error->code == HttpError::Code::Cancelled; }
    // The name the server suggests for the body: the file name of a Content-Disposition field, else the
    // last path component of `url` (percent-decoded); "unknown" when neither gives one. Only a plain
    // name comes back: any folder part is dropped, and ".", ".." and names with control characters are
    // not used.
    std::string suggestedFileName() const;
    // No error and a 2xx status.
    bool isSuccess() const { return !error && status >= 200 && status < 300; }
};

} // namespace net
