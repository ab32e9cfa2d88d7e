#pragma once

#include <core/Json.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace materials {

// The value at a chain of member names, walking into nested objects only; none when a step is missing or
// is not an object.
inline const core::json::Json* valueAt(const core::json::Json& object,
                                       std::initializer_list<std::string_view> keys) {
    const core::json::Json* current = &object;
    for (std::string_view key : keys) {
        if (!current->is_object())
            return nullptr;
        auto found = current->find(std::string(key));
        if (found == current->end())
            return nullptr;
        current = &*found;
    }
    return current;
}

// The string at a chain of member names; none when it is missing or of another type.
inline std::optional<std::string> stringAt(const core::json::Json& object,
                                           std::initializer_list<std::string_view> keys) {
    const auto* value = valueAt(object, keys);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

} // namespace materials
