/*
 * Converts the border of a template image to and from JSON. Only width is required; style, color
 * and alpha may be missing. The member "color" is singular but holds a list of strings, so a lone
 * string does not fit its type.
 */
#include <materials/Template/TemplateBorder.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

TemplateBorder TemplateBorder::fromJson(const nlohmann::json& value) {
    TemplateBorder border;
    border.style = optionalField<std::string>(value, "style");
    border.color = optionalField<std::vector<std::string>>(value, "color");
    border.alpha = optionalField<double>(value, "alpha");
    border.width = field<double>(value, "width");
    return border;
}

nlohmann::json TemplateBorder::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "style", style);
    encoding::put(object, "color", color);
    encoding::put(object, "alpha", alpha);
    encoding::put(object, "width", width);
    return object;
}

} // namespace materials
