#pragma once

#include <materials/Template/TemplateImage.h>
#include <materials/Template/TemplateText.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace materials {

// One layer of a template: a text when it has one, else a picture, else nothing.
struct TemplateItem {
    std::optional<std::string> id;
    // "model" on a picture marks the subject placeholder.
    std::optional<std::string> type;
    // Offset of the centre from the document's centre, document units, y downwards.
    double translatedX{0};
    double translatedY{0};
    // The box the content is fitted into, document units.
    double width{0};
    double height{0};
    // Radians, clockwise.
    double rotation{0};
    std::optional<TemplateImage> image;
    std::optional<TemplateText> text;

    // Strict: throws core::json::DecodeError.
    static TemplateItem fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateItem&) const = default;
};

} // namespace materials
