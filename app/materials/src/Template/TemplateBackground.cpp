/*
 * Converts a template's background to and from JSON, with an id, an image and a list of colour
 * strings that are each optional, so a background that has just colours or just an image can be
 * read.
 */
#include <materials/Template/TemplateBackground.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::optionalField;

TemplateBackground TemplateBackground::fromJson(const nlohmann::json& value) {
    TemplateBackground background;
    background.id = optionalField<std::string>(value, "id");
    background.image = optionalField<std::string>(value, "image");
    background.colors = optionalField<std::vector<std::string>>(value, "colors");
    return background;
}

nlohmann::json TemplateBackground::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "id", id);
    encoding::put(object, "image", image);
    encoding::put(object, "colors", colors);
    return object;
}

} // namespace materials
