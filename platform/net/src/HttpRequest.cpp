/*
 * Builds requests for the common methods and fills in form bodies. Each body setter also sets the
 * matching Content-Type, replacing an earlier one.
 */
#include <net/HttpRequest.h>

#include <net/MultipartForm.h>

#include <core/PercentEncoding.h>

namespace net {

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::post(std::string url) {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::put(std::string url, std::string body, std::string contentType) {
    HttpRequest request;
    request.method = HttpMethod::Put;
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers.set("Content-Type", std::move(contentType));
    return request;
}

std::string encodeFormFields(const HttpRequest::FormFields& fields) {
    std::string text;
    for (const auto& [name, value] : fields) {
        // Every field adds at least its '=', so the text is empty only before the first one. The
        // fields a="1&2" and b="" give a=1%262&b=, where the escaped '&' cannot be taken for a
        // separator.
        if (!text.empty())
            text += '&';
        text += core::percentEncode(name, core::PercentEncodingSet::Unreserved);
        text += '=';
        text += core::percentEncode(value, core::PercentEncodingSet::Unreserved);
    }
    return text;
}

void HttpRequest::setFormBody(const FormFields& fields) {
    body = encodeFormFields(fields);
    headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
}

void HttpRequest::setMultipartBody(const MultipartForm& form) {
    body = form.body();
    // The type comes from the form because it must name the boundary that separates the parts in
    // this body.
    headers.set("Content-Type", form.contentType());
}

} // namespace net
