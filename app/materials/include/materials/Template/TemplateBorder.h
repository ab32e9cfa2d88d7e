#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace materials {

// The outline of a template picture or text.
struct TemplateBorder {
    // Pictures only: the outline style's raw name; an unknown name counts as "clear".
    std::optional<std::string> style;
    std::optional<std::vector<std::string>> color;
    std::optional<double> alpha;
    // Pictures: hundredths of the editor's outline width; texts: thickness in document units.
    double width{0};

    // Strict: throws core::json::DecodeError.
    static TemplateBorder fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateBorder&) const = default;
};

} // namespace materials
