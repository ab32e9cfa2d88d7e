#pragma once

#include <materials/Filter/DownloadStatus.h>
#include <materials/TitleMap.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace materials {

// One filter of the filter list.
struct FilterModel {
    // The thumbnail: a full address or a path relative to the resource host.
    std::string iconURL;
    // "none" marks the no-filter entry.
    std::string packageID;
    std::optional<TitleMap> titleMap;
    std::optional<bool> isSupportAdjust;
    // The effect that renders the filter (effectFilterName maps it to a render filter).
    std::optional<std::string> effectClassName;
    // The package's path on the resource host.
    std::optional<std::string> packageURL;
    std::optional<bool> isGroupStart;
    std::optional<std::string> minVersion;
    std::optional<std::string> maxVersion;
    // An empty spacer cell.
    std::optional<bool> isPlaceholder;
    std::optional<bool> isSelected;
    std::optional<DownloadStatus> downloadStatus;
    std::optional<double> downloadProgress;

    // Strict: throws core::json::DecodeError (also for a "downloadStatus" that names no status).
    static FilterModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // `iconURL` as it is when it is a full address, else after the resource host.
    std::string fullIconURL() const;
    // The resource host followed by `packageURL`, always taken as relative; none when it is absent or empty.
    std::optional<std::string> fullPackageURL() const;

    bool operator==(const FilterModel&) const = default;
};

} // namespace materials
