#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Strict JSON decoding by field name for value types, over nlohmann-json.
//
// Types decode as JSON of exactly their kind: bool from true/false only; integers from integral numbers
// in range (a real such as 2.0 counts, 2.5 does not); floating point from any number; std::string from
// strings; std::vector from arrays; std::map<std::string, T> from objects; std::optional<T> from null or
// a T; any other type T through a static `T fromJson(const core::json::Json&)` it provides. Failures
// throw DecodeError whose message names the path to the bad value ("items[2].name: expected string,
// found number").
namespace core::json {

using Json = nlohmann::json;

class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const std::string& reason, const std::string& path = {})
        : std::runtime_error(path.empty() ? reason : path + ": " + reason), m_reason(reason), m_path(path) {}
    // What was wrong, and where: field names joined by "." and array positions as "[i]".
    const std::string& reason() const { return m_reason; }
    const std::string& path() const { return m_path; }

private:
    std::string m_reason;
    std::string m_path;
};

// Thrown for text nested deeper than maxDepth, so a caller can tell it from text that is not JSON.
class DepthError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// The deepest nesting of arrays and objects accepted from outside. Deeper text is refused before
// any value is built: copying, comparing or writing out a value recurses once per level.
inline constexpr std::size_t maxDepth = 256;

// Thrown for text holding more elements than its reader allows.
class SizeError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// What a reader of outside text accepts beyond the depth limit.
struct Limits {
    // Array elements plus object members over the whole document, counted in the text before any
    // value is built, so a document too large for its reader costs no memory.
    std::size_t maxElements{std::numeric_limits<std::size_t>::max()};
};

// Parses; throws DecodeError for text that is not JSON, DepthError for text that nests deeper than
// maxDepth (its path then names the value that went too deep), SizeError for text holding more than
// `limits.maxElements` elements.
Json parseDocument(std::string_view text, const Limits& limits = {});
// Parses without throwing; nothing for text that parseDocument() refuses.
std::optional<Json> parse(std::string_view text, const Limits& limits = {});

// "null", "boolean", "number", "string", "array", "object".
std::string typeName(const Json& value);

template <typename T> T decode(const Json& value);

namespace detail {

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
template <typename T> struct IsStringMap : std::false_type {};
template <typename T> struct IsStringMap<std::map<std::string, T>> : std::true_type {};

[[noreturn]] void typeMismatch(const char* expected, const Json& found);
// Rethrows `error` with `step` ("name", "[3]") put in front of its path.
[[noreturn]] void rethrowAt(const std::string& step, const DecodeError& error);

template <typename T> T decodeIntegral(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return static_cast<T>(number);
        } else {
            auto number = value.get<std::int64_t>();
            if (number >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                (number < 0 || static_cast<std::uint64_t>(number) <=
                                   static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                return static_cast<T>(number);
        }
        throw DecodeError("number out of range");
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::trunc(number) != number)
            throw DecodeError("expected integer, found number " + value.dump());
        if (number >= static_cast<double>(std::numeric_limits<T>::min()) &&
            number < static_cast<double>(std::numeric_limits<T>::max()))
            return static_cast<T>(number);
        throw DecodeError("number out of range");
    }
    typeMismatch("integer", value);
}

} // namespace detail

template <typename T> T decode(const Json& value) {
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value.is_null())
            return std::nullopt;
        return decode<typename T::value_type>(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            detail::typeMismatch("boolean", value);
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        return detail::decodeIntegral<T>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            detail::typeMismatch("number", value);
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            detail::typeMismatch("string", value);
        return value.get<std::string>();
    } else if constexpr (detail::IsVector<T>::value) {
        if (!value.is_array())
            detail::typeMismatch("array", value);
        T result;
        result.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            try {
                result.push_back(decode<typename T::value_type>(value[i]));
            } catch (const DecodeError& error) {
                detail::rethrowAt("[" + std::to_string(i) + "]", error);
            }
        }
        return result;
    } else if constexpr (detail::IsStringMap<T>::value) {
        if (!value.is_object())
            detail::typeMismatch("object", value);
        T result;
        for (auto& [key, item] : value.items()) {
            try {
                result.emplace(key, decode<typename T::mapped_type>(item));
            } catch (const DecodeError& error) {
                detail::rethrowAt(key, error);
            }
        }
        return result;
    } else {
        return T::fromJson(value);
    }
}

// The value of a required field: missing or null throws, as does a value of the wrong type.
template <typename T> T field(const Json& object, const std::string& key) {
    if (!object.is_object())
        detail::typeMismatch("object", object);
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw DecodeError("required field is missing", key);
    try {
        return decode<T>(*found);
    } catch (const DecodeError& error) {
        detail::rethrowAt(key, error);
    }
}

// The value of an optional field: nothing when missing or null; a value of the wrong type still throws.
template <typename T> std::optional<T> optionalField(const Json& object, const std::string& key) {
    if (!object.is_object())
        detail::typeMismatch("object", object);
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    try {
        return decode<T>(*found);
    } catch (const DecodeError& error) {
        detail::rethrowAt(key, error);
    }
}

} // namespace core::json
