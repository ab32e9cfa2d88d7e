/*
 * Converts one colour item to and from JSON, leaving out absent fields when writing.
 */
#include <panels/BorderColorItemModel.h>

namespace panels {

core::json::Json BorderColorItemModel::toJson() const {
    auto json = core::json::Json::object();
    if (type)
        json["type"] = *type;
    if (colors)
        json["colors"] = *colors;
    if (image)
        json["image"] = *image;
    return json;
}

BorderColorItemModel BorderColorItemModel::fromJson(const core::json::Json& json) {
    using core::json::optionalField;
    // The values are positional, so their order must match the order of the struct's fields.
    return {optionalField<int>(json, "type"), optionalField<std::vector<std::string>>(json, "colors"),
            optionalField<std::string>(json, "image")};
}

} // namespace panels
