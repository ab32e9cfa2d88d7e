#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// An ordered list of header fields. Names compare without regard to case, as HTTP defines.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces every field of that name with one field.
    void set(std::string name, std::string value);
    // Appends a field, keeping others of the same name.
    void add(std::string name, std::string value);
    void remove(std::string_view name);

    // The first field of that name.
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }

    const std::vector<Field>& fields() const { return m_fields; }
    bool empty() const { return m_fields.empty(); }

    bool operator==(const HttpHeaders& other) const = default;

private:
    std::vector<Field> m_fields;
};

} // namespace net
