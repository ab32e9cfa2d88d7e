#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace materials {

// One picture background of the background list.
struct CutoutBGItem {
    std::optional<double> startVersion;
    std::optional<bool> showInTab;
    std::optional<double> orderInTab;
    // Packages are deciphered whatever this says.
    std::optional<bool> encrypted;
    std::optional<bool> enableCrop;
    // The thumbnail's resource path.
    std::optional<std::string> iconURL;
    // The package's resource path: a ZIP archive holding one enciphered picture, which
    // MaterialDownloading::decryptPackage turns into the plain picture.
    std::optional<std::string> packageURL;
    std::optional<std::string> packageID;

    // Strict: throws core::json::DecodeError.
    static CutoutBGItem fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // True when the package is on the device, where its download lands; false without "packageURL".
    bool isDownloaded() const;

    bool operator==(const CutoutBGItem&) const = default;
};

} // namespace materials
