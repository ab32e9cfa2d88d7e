/*
 * Converts a TemplateShadow to and from a JSON object with the same five keys on both sides, so a
 * key renamed in one method must be renamed in the other. Only "color" is optional.
 */
#include <materials/Template/TemplateShadow.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

TemplateShadow TemplateShadow::fromJson(const nlohmann::json& value) {
    TemplateShadow shadow;
    shadow.color = optionalField<std::vector<std::string>>(value, "color");
    shadow.blur = field<double>(value, "blur");
    shadow.degree = field<double>(value, "degree");
    shadow.x = field<double>(value, "x");
    shadow.y = field<double>(value, "y");
    return shadow;
}

nlohmann::json TemplateShadow::toJson() const {
    // Starts as an explicit object, because a default-constructed json is null.
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "color", color);
    encoding::put(object, "blur", blur);
    encoding::put(object, "degree", degree);
    encoding::put(object, "x", x);
    encoding::put(object, "y", y);
    return object;
}

} // namespace materials
