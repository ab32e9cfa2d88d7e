#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace materials {

// One shape of the shape list: an SVG picture on the resource host, kept on the device as
// "Cutout/Shape/<packageID>.svg" in the documents folder.
struct CutoutShapeItemModel {
    // Sort key within the category, ascending.
    std::int64_t order{0};
    // The picture's path after the resource host.
    std::string iconURL;
    std::string packageURL;
    std::string packageID;

    // Mapped, not decoded: each field keeps its default unless a value of its type is there.
    static CutoutShapeItemModel map(const nlohmann::json& object);

    // Where the picture is kept; none when `packageID` is empty or not a safe file stem (such shapes
    // would share, or escape, one file) or there is no documents folder.
    std::optional<std::filesystem::path> localPicturePath() const;
    // True when the picture is there.
    bool isDownloaded() const;

    bool operator==(const CutoutShapeItemModel&) const = default;
};

} // namespace materials
