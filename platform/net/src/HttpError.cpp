/*
 * Turns an error code into a short English phrase. Each text is a string literal, so a caller may
 * keep the pointer and must not free it.
 */
#include <net/HttpError.h>

namespace net {

const char* toString(HttpError::Code code) {
    switch (code) {
    case HttpError::Code::Cancelled:
        return "cancelled";
    case HttpError::Code::TimedOut:
        return "timed out";
    case HttpError::Code::InvalidRequest:
        return "invalid request";
    case HttpError::Code::UnsupportedURL:
        return "unsupported URL";
    case HttpError::Code::Transport:
        return "transport failure";
    case HttpError::Code::HttpStatus:
        return "HTTP status";
    case HttpError::Code::TooLarge:
        return "too large";
    case HttpError::Code::File:
        return "file error";
    case HttpError::Code::BadContent:
        return "bad content";
    case HttpError::Code::RedirectRefused:
        return "redirect refused";
    }
    // The switch has no default case, so only a value outside the listed codes gets here.
    return "unknown";
}

} // namespace net
