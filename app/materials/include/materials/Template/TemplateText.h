#pragma once

#include <materials/Font/FontModel.h>
#include <materials/Template/TemplateBorder.h>
#include <materials/Template/TemplateShadow.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace materials {

// The text of a template item. Lengths are in document units.
struct TemplateText {
    std::optional<std::string> id;
    std::optional<std::string> text;
    // Only its PostScript name is used.
    std::optional<FontModel> font;
    double fontSize{0};
    // One colour fills; several make a top-to-bottom gradient. Absent: black.
    std::optional<std::vector<std::string>> color;
    std::optional<double> alpha;
    std::optional<std::vector<std::string>> backgroundColor;
    std::optional<double> backgroundAlpha;
    std::optional<TemplateBorder> border;
    std::optional<TemplateShadow> shadow;
    std::optional<double> lineHeight;
    std::optional<double> kerning;
    // 0 left, 1 centre, 2 right.
    std::optional<std::int64_t> alignment;
    // Read but not applied.
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<std::string> textTransform;

    // Strict: throws core::json::DecodeError.
    static TemplateText fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateText&) const = default;
};

} // namespace materials
