#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace core {

// A property-list value: what user defaults store and what property-list files hold. Null, Boolean,
// integer, real, string, array or dictionary (string keys, sorted).
class PropertyValue {
public:
    using Array = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue>;

    PropertyValue() = default;
    PropertyValue(bool value) : m_value(value) {}
    PropertyValue(int value) : m_value(std::int64_t{value}) {}
    PropertyValue(std::int64_t value) : m_value(value) {}
    PropertyValue(double value) : m_value(value) {}
    PropertyValue(std::string value) : m_value(std::move(value)) {}
    PropertyValue(const char* value) : m_value(std::string(value)) {}
    PropertyValue(Array value) : m_value(std::move(value)) {}
    PropertyValue(Dictionary value) : m_value(std::move(value)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_value); }
    bool isReal() const { return std::holds_alternative<double>(m_value); }
    bool isString() const { return std::holds_alternative<std::string>(m_value); }
    bool isArray() const { return std::holds_alternative<Array>(m_value); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(m_value); }

    // The stored value when it has exactly that type, else null.
    const bool* asBool() const { return std::get_if<bool>(&m_value); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&m_value); }
    const double* asReal() const { return std::get_if<double>(&m_value); }
    const std::string* asString() const { return std::get_if<std::string>(&m_value); }
    const Array* asArray() const { return std::get_if<Array>(&m_value); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&m_value); }

    // Numbers and Booleans read as one another (true is 1; a non-zero number is true; reals are truncated
    // toward zero); other types give nothing.
    std::optional<bool> toBool() const;
    std::optional<std::int64_t> toInteger() const;
    std::optional<double> toReal() const;

    // The value of `key` when this is a dictionary that has it.
    const PropertyValue* find(const std::string& key) const;

    bool operator==(const PropertyValue& other) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Dictionary> m_value;
};

} // namespace core
