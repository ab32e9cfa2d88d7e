/*
 * Converts a width, a height and an optional name to and from JSON; both numbers are required, and
 * the values in fromJson are given in the field order of Ratio.
 */
#include <materials/Template/Ratio.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

Ratio Ratio::fromJson(const nlohmann::json& value) {
    return Ratio{field<double>(value, "width"), field<double>(value, "height"),
                 optionalField<std::string>(value, "name")};
}

nlohmann::json Ratio::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "width", width);
    encoding::put(object, "height", height);
    encoding::put(object, "name", name);
    return object;
}

} // namespace materials
