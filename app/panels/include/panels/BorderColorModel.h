#pragma once

#include <panels/BorderColorItemModel.h>

#include <core/Expected.h>
#include <core/Json.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace panels {

// The outline colour lists ("border_color.json"): one list per colour type, each optional.
struct BorderColorModel {
    std::optional<std::vector<BorderColorItemModel>> normal;
    std::optional<std::vector<BorderColorItemModel>> dual;
    std::optional<std::vector<BorderColorItemModel>> neon;

    // Writes only the lists that are present.
    core::json::Json toJson() const;
    static BorderColorModel fromJson(const core::json::Json& json);

    // The lists of a file; an error (with the decoder's reason) when it cannot be read or decoded.
    static core::Expected<BorderColorModel> load(const std::filesystem::path& file);
    // The app's own lists ("border_color" "json" of the main bundle).
    static core::Expected<BorderColorModel> loadBuiltIn();

    bool operator==(const BorderColorModel&) const = default;
};

} // namespace panels
