/*
 * Converts one background entry to and from JSON and tells whether its package is already on disk.
 */
#include <materials/Background/CutoutBGItem.h>

#include <materials/Managers/MaterialDownloader.h>

#include "../JsonEncoding.h"

#include <core/FileManager.h>

namespace materials {

using core::json::optionalField;

// Each key is optional, so an empty object gives an item with no member set; a new member has to
// be added both here and in toJson, or it is lost when a list is written back.
CutoutBGItem CutoutBGItem::fromJson(const nlohmann::json& value) {
    CutoutBGItem item;
    item.startVersion = optionalField<double>(value, "startVersion");
    item.showInTab = optionalField<bool>(value, "showInTab");
    item.orderInTab = optionalField<double>(value, "orderInTab");
    item.encrypted = optionalField<bool>(value, "encrypted");
    item.enableCrop = optionalField<bool>(value, "enableCrop");
    item.iconURL = optionalField<std::string>(value, "iconURL");
    item.packageURL = optionalField<std::string>(value, "packageURL");
    item.packageID = optionalField<std::string>(value, "packageID");
    return item;
}

nlohmann::json CutoutBGItem::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "startVersion", startVersion);
    encoding::put(object, "showInTab", showInTab);
    encoding::put(object, "orderInTab", orderInTab);
    encoding::put(object, "encrypted", encrypted);
    encoding::put(object, "enableCrop", enableCrop);
    encoding::put(object, "iconURL", iconURL);
    encoding::put(object, "packageURL", packageURL);
    encoding::put(object, "packageID", packageID);
    return object;
}

// Looks at the disk on each call and keeps no flag, so the answer follows files that are added or
// deleted later. An entry without a package address, or one that maps to no local path, counts as
// not downloaded.
bool CutoutBGItem::isDownloaded() const {
    if (!packageURL)
        return false;
    auto file = MaterialDownloader::localFileURL(*packageURL);
    return file && core::FileManager::fileExists(*file);
}

} // namespace materials
