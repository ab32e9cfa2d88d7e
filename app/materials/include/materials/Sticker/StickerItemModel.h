#pragma once

#include <materials/TitleMap.h>

#include <core/Expected.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace materials {

// One sticker pack of the sticker list. Stickers are numbered 1 to `itemCount`; the operations take the
// zero-based index, whose number is index + 1 in plain decimal.
struct StickerItemModel {
    std::optional<TitleMap> titleMap;
    std::optional<std::string> tabIconURL;
    std::optional<std::string> collectionURL;
    std::optional<double> startVersion;
    std::optional<double> order;
    std::optional<bool> showInTab;
    // Sticker files are deciphered whatever this says.
    std::optional<bool> encrypted;
    // Follows the number in a thumbnail's path.
    std::optional<std::string> iconSuffix;
    // Precedes the number in a thumbnail's path.
    std::optional<std::string> iconFolder;
    // Precedes the number in a sticker file's path.
    std::optional<std::string> resourceFolder;
    // Absent: the pack shows no stickers.
    std::optional<std::int64_t> itemCount;
    std::optional<std::string> packageID;

    // Strict: throws core::json::DecodeError.
    static StickerItemModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // The addresses below are the resource host followed by the path, with no test for a full address.
    std::optional<std::string> fullTabIconURL() const;
    std::optional<std::string> fullCollectionURL() const;
    // The thumbnail of a sticker; none without "iconFolder" or "iconSuffix".
    std::optional<std::string> iconURL(std::size_t index) const;
    // The resource path of a sticker file ("resourceFolder" + number), which the sticker panel queues for
    // download; none without "resourceFolder".
    std::optional<std::string> itemPath(std::size_t index) const;
    // The plain bytes of a downloaded sticker file, deciphered from the stored copy, which stays
    // enciphered. Fails with "not-found" when the file is not there or "resourceFolder" is absent, and
    // with "refused" when the path is absolute or would lead out of the documents folder.
    core::Expected<std::string> decryptedItemData(std::size_t index) const;

    bool operator==(const StickerItemModel&) const = default;
};

} // namespace materials
