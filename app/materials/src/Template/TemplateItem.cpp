/*
 * Converts one element of a template layout to and from JSON. Its geometry is required, whereas
 * the id, the type and the content are optional.
 */
#include <materials/Template/TemplateItem.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

TemplateItem TemplateItem::fromJson(const nlohmann::json& value) {
    TemplateItem item;
    item.id = optionalField<std::string>(value, "id");
    item.type = optionalField<std::string>(value, "type");
    // The position, size and rotation have no fallback, so an item that lacks one of the five
    // numbers does not decode.
    item.translatedX = field<double>(value, "translatedX");
    item.translatedY = field<double>(value, "translatedY");
    item.width = field<double>(value, "width");
    item.height = field<double>(value, "height");
    item.rotation = field<double>(value, "rotation");
    // Image and text are read independently of type, so nothing here ensures that the content
    // matches it; an item may carry both or neither.
    item.image = optionalField<TemplateImage>(value, "image");
    item.text = optionalField<TemplateText>(value, "text");
    return item;
}

nlohmann::json TemplateItem::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "id", id);
    encoding::put(object, "type", type);
    encoding::put(object, "translatedX", translatedX);
    encoding::put(object, "translatedY", translatedY);
    encoding::put(object, "width", width);
    encoding::put(object, "height", height);
    encoding::put(object, "rotation", rotation);
    encoding::put(object, "image", image);
    encoding::put(object, "text", text);
    return object;
}

} // namespace materials
