/*
 * Maps a TemplateText to and from JSON. fromJson() reads each key into the member of the same name
 * and toJson() puts each member back under that key, so a new member needs a line in both or it is
 * lost on a round trip. "fontSize" is the one key read as required; the others may be absent.
 */
#include <materials/Template/TemplateText.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

TemplateText TemplateText::fromJson(const nlohmann::json& value) {
    using Colors = std::vector<std::string>;
    TemplateText text;
    text.id = optionalField<std::string>(value, "id");
    text.text = optionalField<std::string>(value, "text");
    text.font = optionalField<FontModel>(value, "font");
    text.fontSize = field<double>(value, "fontSize");
    text.color = optionalField<Colors>(value, "color");
    text.alpha = optionalField<double>(value, "alpha");
    text.backgroundColor = optionalField<Colors>(value, "backgroundColor");
    text.backgroundAlpha = optionalField<double>(value, "backgroundAlpha");
    text.border = optionalField<TemplateBorder>(value, "border");
    // Optional only as a whole: once "shadow" is present, its own blur, degree, x and y are read
    // as required.
    text.shadow = optionalField<TemplateShadow>(value, "shadow");
    text.lineHeight = optionalField<double>(value, "lineHeight");
    text.kerning = optionalField<double>(value, "kerning");
    // Kept as a plain integer; no range is checked here, and toJson() writes the same number back.
    text.alignment = optionalField<std::int64_t>(value, "alignment");
    text.bold = optionalField<bool>(value, "bold");
    text.italic = optionalField<bool>(value, "italic");
    text.textTransform = optionalField<std::string>(value, "textTransform");
    return text;
}

nlohmann::json TemplateText::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "id", id);
    encoding::put(object, "text", text);
    encoding::put(object, "font", font);
    encoding::put(object, "fontSize", fontSize);
    encoding::put(object, "color", color);
    encoding::put(object, "alpha", alpha);
    encoding::put(object, "backgroundColor", backgroundColor);
    encoding::put(object, "backgroundAlpha", backgroundAlpha);
    encoding::put(object, "border", border);
    encoding::put(object, "shadow", shadow);
    encoding::put(object, "lineHeight", lineHeight);
    encoding::put(object, "kerning", kerning);
    encoding::put(object, "alignment", alignment);
    encoding::put(object, "bold", bold);
    encoding::put(object, "italic", italic);
    encoding::put(object, "textTransform", textTransform);
    return object;
}

} // namespace materials
