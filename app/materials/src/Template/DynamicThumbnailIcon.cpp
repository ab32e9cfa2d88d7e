/*
 * Converts a thumbnail's pair of light and dark image paths to and from JSON; light is required
 * and dark is optional, which is why TemplateListItemModel::thumbnailURL can fall back to light.
 */
#include <materials/Template/DynamicThumbnailIcon.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

DynamicThumbnailIcon DynamicThumbnailIcon::fromJson(const nlohmann::json& value) {
    return DynamicThumbnailIcon{field<std::string>(value, "light"),
                                optionalField<std::string>(value, "dark")};
}

nlohmann::json DynamicThumbnailIcon::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "light", light);
    encoding::put(object, "dark", dark);
    return object;
}

} // namespace materials
