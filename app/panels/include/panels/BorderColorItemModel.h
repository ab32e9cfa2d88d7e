#pragma once

#include <core/Json.h>

#include <optional>
#include <string>
#include <vector>

namespace panels {

// One swatch of an outline colour list. Every field may be absent.
struct BorderColorItemModel {
    // The value that marks the eyedropper entry.
    static constexpr int eyedropperType = 2;

    std::optional<int> type;
    // Hex colour strings.
    std::optional<std::vector<std::string>> colors;
    std::optional<std::string> image;

    bool isEyedropper() const { return type == eyedropperType; }

    // Writes only the fields that are present.
    core::json::Json toJson() const;
    static BorderColorItemModel fromJson(const core::json::Json& json);

    bool operator==(const BorderColorItemModel&) const = default;
};

} // namespace panels
