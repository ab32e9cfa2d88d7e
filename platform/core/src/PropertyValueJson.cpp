/*
 * Copies values between PropertyValue trees and JSON, recursing through arrays and objects in both
 * directions. The conversion picks a branch by the kind found, and a round trip can change the
 * number kind of very large unsigned integers.
 */
#include "PropertyValueJson.h"

namespace core::detail {

nlohmann::json toJson(const PropertyValue& value) {
    if (auto* b = value.asBool())
        return *b;
    if (auto* i = value.asInteger())
        return *i;
    if (auto* r = value.asReal())
        return *r;
    if (auto* s = value.asString())
        return *s;
    if (auto* a = value.asArray()) {
        // Starts as an explicit array, because a default JSON value is null and an empty array
        // would otherwise come out as null. The object below does the same.
        auto array = nlohmann::json::array();
        for (auto& item : *a)
            array.push_back(toJson(item));
        return array;
    }
    if (auto* d = value.asDictionary()) {
        auto object = nlohmann::json::object();
        for (auto& [key, item] : *d)
            object[key] = toJson(item);
        return object;
    }
    return nullptr;
}

PropertyValue fromJson(const nlohmann::json& json) {
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return json.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        auto value = json.get<std::uint64_t>();
        // Integers above INT64_MAX become reals and may lose precision: 18446744073709551615 turns
        // into about 1.8446744073709552e19. Smaller unsigned values, such as 7, stay integers.
        if (value > static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<double>(value);
        return static_cast<std::int64_t>(value);
    }
    case nlohmann::json::value_t::number_float:
        return json.get<double>();
    case nlohmann::json::value_t::string:
        return json.get<std::string>();
    case nlohmann::json::value_t::array: {
        PropertyValue::Array array;
        for (auto& item : json)
            array.push_back(fromJson(item));
        return array;
    }
    case nlohmann::json::value_t::object: {
        PropertyValue::Dictionary dictionary;
        for (auto& [key, item] : json.items())
            dictionary.emplace(key, fromJson(item));
        return dictionary;
    }
    // JSON null ends up here, as do binary and discarded values, and gives an empty property
    // value.
    default:
        return {};
    }
}

} // namespace core::detail
