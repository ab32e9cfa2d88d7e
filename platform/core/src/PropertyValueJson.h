#pragma once

#include <core/PropertyValue.h>

#include <nlohmann/json.hpp>

namespace core::detail {

// Property values as JSON: null, true/false, integers, reals, strings, arrays and objects map one to one.
nlohmann::json toJson(const PropertyValue& value);
PropertyValue fromJson(const nlohmann::json& json);

} // namespace core::detail
