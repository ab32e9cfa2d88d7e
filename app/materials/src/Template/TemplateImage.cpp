/*
 * Converts the picture part of a template item to and from JSON, together with its nested border,
 * shadow and filter. Each part is optional here, yet a nested object that is present has
 * requirements of its own, such as the border's width and the filter's id.
 */
#include <materials/Template/TemplateImage.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::optionalField;

TemplateImage TemplateImage::fromJson(const nlohmann::json& value) {
    TemplateImage image;
    image.path = optionalField<std::string>(value, "path");
    image.cartoon = optionalField<std::string>(value, "cartoon");
    image.border = optionalField<TemplateBorder>(value, "border");
    image.shadow = optionalField<TemplateShadow>(value, "shadow");
    image.filter = optionalField<TemplateFilter>(value, "filter");
    return image;
}

nlohmann::json TemplateImage::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "path", path);
    encoding::put(object, "cartoon", cartoon);
    encoding::put(object, "border", border);
    encoding::put(object, "shadow", shadow);
    encoding::put(object, "filter", filter);
    return object;
}

} // namespace materials
