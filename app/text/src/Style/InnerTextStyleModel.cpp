/*
 * Converts a text style between JSON and a struct of optional fields. Reading and writing use the
 * same key names, and a field that isn't set is left out of the written text.
 */
#include <text/Style/InnerTextStyleModel.h>

namespace text {

InnerTextStyleModel InnerTextStyleModel::fromJson(const core::json::Json& json) {
    using core::json::optionalField;
    InnerTextStyleModel model;
    model.textColor = optionalField<std::string>(json, "textColor");
    model.outlineColor = optionalField<std::string>(json, "outlineColor");
    model.outlineWidth = optionalField<double>(json, "outlineWidth");
    model.backgroundColor = optionalField<std::string>(json, "backgroundColor");
    model.shadowColor = optionalField<std::string>(json, "shadowColor");
    model.shadowBlur = optionalField<double>(json, "shadowBlur");
    model.shadowOffsetY = optionalField<double>(json, "shadowOffsetY");
    return model;
}

std::string InnerTextStyleModel::encoded() const {
    // An ordered object: the keys come out as written.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (textColor)
        json["textColor"] = *textColor;
    if (outlineColor)
        json["outlineColor"] = *outlineColor;
    if (outlineWidth)
        json["outlineWidth"] = *outlineWidth;
    if (backgroundColor)
        json["backgroundColor"] = *backgroundColor;
    if (shadowColor)
        json["shadowColor"] = *shadowColor;
    if (shadowBlur)
        json["shadowBlur"] = *shadowBlur;
    if (shadowOffsetY)
        json["shadowOffsetY"] = *shadowOffsetY;
    // Compact text without spaces: a style with just textColor set to "#FFFFFF" gives
    // {"textColor":"#FFFFFF"}, and one with nothing set gives {}. Throws when a string isn't valid
    // UTF-8.
    return json.dump();
}

} // namespace text
