#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace materials {

// The drop shadow of a template picture or text; none without a colour list.
struct TemplateShadow {
    std::optional<std::vector<std::string>> color;
    // Pictures: blur radius in document units; texts: the text model's blur value.
    double blur{0};
    // Opacity 0…1.
    double degree{0};
    // Offset in document units, positive to the right and downwards.
    double x{0};
    double y{0};

    // Strict: throws core::json::DecodeError.
    static TemplateShadow fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateShadow&) const = default;
};

} // namespace materials
