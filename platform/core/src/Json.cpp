#include <core/Json.h>

namespace core::json {

std::optional<Json> parse(std::string_view text) {
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::string typeName(const Json& value) {
    if (value.is_number())
        return "number";
    return value.type_name();
}

namespace detail {

void typeMismatch(const char* expected, const Json& found) {
    throw DecodeError(std::string("expected ") + expected + ", found " + typeName(found));
}

void rethrowAt(const std::string& step, const DecodeError& error) {
    const std::string& inner = error.path();
    std::string path = step;
    if (!inner.empty())
        path += (inner.front() == '[' ? "" : ".") + inner;
    throw DecodeError(error.reason(), path);
}

} // namespace detail

} // namespace core::json
