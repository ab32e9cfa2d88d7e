#pragma once

#include <net/HttpHeaders.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

class MultipartForm;

enum class HttpMethod { Get, Post, Put };

// One request: method, address, header fields, body and limits. Only http and https addresses are
// sent, and only http and https redirects are followed.
struct HttpRequest {
    using FormFields = std::vector<std::pair<std::string, std::string>>;

    HttpMethod method{HttpMethod::Get};
    std::string url;
    HttpHeaders headers;
    std::string body;
    // Idle time-out: the request fails with TimedOut when no byte moves for this long, connection set-up
    // included. It belongs to this request alone.
    double timeoutSeconds{60};
    // Low-speed limit: once the reply has started, the request fails with TimedOut when fewer than
    // lowSpeedBytesPerSecond arrive on average over a window of lowSpeedWindowSeconds, so a server
    // dripping a byte at a time cannot hold it open. 0 in either turns it off.
    std::uint64_t lowSpeedBytesPerSecond{100};
    double lowSpeedWindowSeconds{30};
    // Overall deadline from start to the last byte; 0 (the default) for none. Only callers with a hard
    // limit on the whole exchange set one; file downloads keep none.
    double deadlineSeconds{0};
    // Redirects are followed only while they stay at the address's origin (scheme, host and port); one
    // that leaves it fails the request with RedirectRefused, before anything is fetched from there.
    bool sameOriginRedirectsOnly{false};
    // Largest body accepted into memory (data requests) or into a file (downloads); a longer one fails
    // with TooLarge.
    std::uint64_t maxResponseBytes{64ull << 20};

    static HttpRequest get(std::string url);
    static HttpRequest post(std::string url);
    static HttpRequest put(std::string url, std::string body, std::string contentType);

    // Body "k1=v1&k2=v2" with keys and values percent-encoded (only letters, digits and "-._~" stay as
    // they are), in the order given; Content-Type application/x-www-form-urlencoded.
    void setFormBody(const FormFields& fields);
    // Body and Content-Type (with its boundary) of a multipart/form-data form.
    void setMultipartBody(const MultipartForm& form);
};

// The text of a form body as setFormBody() writes it.
std::string encodeFormFields(const HttpRequest::FormFields& fields);

} // namespace net
