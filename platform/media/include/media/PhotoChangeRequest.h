#pragma once

#include <core/Error.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace media {

namespace detail {
class ChangeTransaction;
}

// What a change body can ask of the library. The requests take effect together when the body returns;
// when one of them fails, none does and nothing is left behind.
class PhotoChangeRequest {
public:
    explicit PhotoChangeRequest(detail::ChangeTransaction& transaction) : m_transaction(transaction) {}

    // A new photo from an image file (PNG, JPEG, WebP or GIF), copied into the library under a name
    // of its own (never over an existing file). Answers the new asset's identifier, valid once the
    // change has been committed; empty when the file cannot be taken (the change then fails).
    std::string creationRequestForAssetFromImage(const std::filesystem::path& file);
    // A new album (a folder) with this title. Answers its identifier; empty when the title cannot name
    // a folder or is taken (the change then fails).
    std::string creationRequestForAssetCollection(const std::string& title);
    // Puts the assets into the album, new or existing. An album is a folder, so a photo is in one
    // album at a time: its file moves in, keeping its identifier.
    void addAssets(const std::string& collectionIdentifier, std::span<const std::string> assetIdentifiers);

private:
    detail::ChangeTransaction& m_transaction;
};

} // namespace media
