#pragma once

#include <core/Json.h>

#include <optional>
#include <string>

namespace text {

// One ready-made look of the preset strip ("InnerTextStyle.json"): fill, outline, background and shadow,
// every key optional. Colours are hex strings; widths, blur and offset are in the text model's units.
struct InnerTextStyleModel {
    std::optional<std::string> textColor;
    std::optional<std::string> outlineColor;
    std::optional<double> outlineWidth;
    std::optional<std::string> backgroundColor;
    std::optional<std::string> shadowColor;
    std::optional<double> shadowBlur;
    std::optional<double> shadowOffsetY;

    // Strict: a key of the wrong type throws core::json::DecodeError; unknown keys are ignored.
    static InnerTextStyleModel fromJson(const core::json::Json& json);
    // JSON text of the keys that are present, in the order of the fields above.
    std::string encoded() const;

    bool operator==(const InnerTextStyleModel&) const = default;
};

} // namespace text
