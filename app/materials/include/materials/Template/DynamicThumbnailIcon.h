#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace materials {

// A tile picture per appearance.
struct DynamicThumbnailIcon {
    std::string light;
    // Absent: the dark appearance shows "light" too. An empty string counts as present.
    std::optional<std::string> dark;

    // Strict: throws core::json::DecodeError.
    static DynamicThumbnailIcon fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const DynamicThumbnailIcon&) const = default;
};

} // namespace materials
