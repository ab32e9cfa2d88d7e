/*
 * Converts one filter entry to and from JSON and builds the full addresses of its icon and
 * package. Decoding is all or nothing: a fault in one field throws, and no partly filled entry
 * comes back. The stored paths stay as they were read; full addresses are worked out on each call.
 */
#include <materials/Filter/FilterModel.h>

#include <materials/ResourceURL.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

// Only the icon address and the package id are required; the other keys may be absent and then
// stay unset.
FilterModel FilterModel::fromJson(const nlohmann::json& value) {
    FilterModel filter;
    filter.iconURL = field<std::string>(value, "iconURL");
    filter.packageID = field<std::string>(value, "packageID");
    filter.titleMap = optionalField<TitleMap>(value, "titleMap");
    filter.isSupportAdjust = optionalField<bool>(value, "isSupportAdjust");
    filter.effectClassName = optionalField<std::string>(value, "effectClassName");
    filter.packageURL = optionalField<std::string>(value, "packageURL");
    filter.isGroupStart = optionalField<bool>(value, "isGroupStart");
    filter.minVersion = optionalField<std::string>(value, "minVersion");
    filter.maxVersion = optionalField<std::string>(value, "maxVersion");
    filter.isPlaceholder = optionalField<bool>(value, "isPlaceholder");
    filter.isSelected = optionalField<bool>(value, "isSelected");
    // An absent status is fine and stays unset, but a number that matches no status fails the
    // entry, with the key given as the place of the fault. Without the check, an unknown number
    // would look the same as an absent one.
    if (auto raw = optionalField<std::int64_t>(value, "downloadStatus")) {
        filter.downloadStatus = downloadStatusFromRawValue(*raw);
        if (!filter.downloadStatus)
            throw core::json::DecodeError("not a download status: " + std::to_string(*raw), "downloadStatus");
    }
    filter.downloadProgress = optionalField<double>(value, "downloadProgress");
    return filter;
}

nlohmann::json FilterModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "iconURL", iconURL);
    encoding::put(object, "packageID", packageID);
    encoding::put(object, "titleMap", titleMap);
    encoding::put(object, "isSupportAdjust", isSupportAdjust);
    encoding::put(object, "effectClassName", effectClassName);
    encoding::put(object, "packageURL", packageURL);
    encoding::put(object, "isGroupStart", isGroupStart);
    encoding::put(object, "minVersion", minVersion);
    encoding::put(object, "maxVersion", maxVersion);
    encoding::put(object, "isPlaceholder", isPlaceholder);
    encoding::put(object, "isSelected", isSelected);
    // Written as its raw number, the form fromJson reads back.
    if (downloadStatus)
        object["downloadStatus"] = static_cast<std::int64_t>(*downloadStatus);
    encoding::put(object, "downloadProgress", downloadProgress);
    return object;
}

std::string FilterModel::fullIconURL() const {
    return resourceURL(iconURL);
}

// An empty address counts as none, so callers get nothing instead of the address of the bare host.
std::optional<std::string> FilterModel::fullPackageURL() const {
    if (!packageURL || packageURL->empty())
        return std::nullopt;
    return resourceHostURL(*packageURL);
}

} // namespace materials
