#pragma once

#include <string>

namespace net {

// Why a request gave no usable reply.
struct HttpError {
    enum class Code {
        // cancel() on the task, or the owner's requests were cancelled.
        Cancelled,
        // No byte moved for the request's time-out.
        TimedOut,
        // The address does not parse, or a header field carries characters that would change the request.
        InvalidRequest,
        // The address, or a redirect, names a scheme other than http or https.
        UnsupportedURL,
        // Name resolution, connection, TLS (certificates are always verified) or the transfer failed.
        Transport,
        // A download got a reply whose status is not 2xx; the reply's body is in the response, not in a file.
        HttpStatus,
        // The body passed the request's maxResponseBytes.
        TooLarge,
        // A download's file could not be written or moved into place.
        File,
        // A reply arrived but its content is not what the caller needs (a JSON object, an image).
        BadContent,
        // A redirect led away from the address's origin and the request allows only same-origin ones.
        RedirectRefused,
    };

    Code code{Code::Transport};
    // A short description for logs; it never holds the request's headers or body.
    std::string message;

    bool operator==(const HttpError& other) const = default;
};

const char* toString(HttpError::Code code);

} // namespace net
