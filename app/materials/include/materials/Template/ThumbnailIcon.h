#pragma once

#include <materials/Template/DynamicThumbnailIcon.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace materials {

// The pictures of a template entry's tiles.
struct ThumbnailIcon {
    // The home screen's tiles; absent: the home screen shows "list".
    std::optional<DynamicThumbnailIcon> home;
    // Every other tile.
    DynamicThumbnailIcon list;

    // Strict: throws core::json::DecodeError.
    static ThumbnailIcon fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const ThumbnailIcon&) const = default;
};

} // namespace materials
