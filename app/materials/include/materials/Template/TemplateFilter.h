#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace materials {

// The colour filter of a template picture.
struct TemplateFilter {
    std::string id;
    // Effect class name, mapped to a render filter by effectFilterName().
    std::optional<std::string> effectName;
    // The lookup-table package, relative to the resource host.
    std::optional<std::string> packageURL;
    // 0…1; absent: 1.
    std::optional<double> intensity;

    // Strict: throws core::json::DecodeError.
    static TemplateFilter fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateFilter&) const = default;
};

} // namespace materials
