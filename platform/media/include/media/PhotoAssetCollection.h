#pragma once

#include <optional>
#include <string>

namespace media {

enum class AssetCollectionType { Album = 1, SmartAlbum = 2 };

enum class AssetCollectionSubtype {
    AlbumRegular = 2,
    // The smart album that holds every photo of the library.
    SmartAlbumUserLibrary = 209,
    // In fetches: any subtype.
    Any = 0x7FFFFFFF,
};

// An album of the library, as it was when fetched. The identifier is opaque: never parse it.
struct PhotoAssetCollection {
    std::string localIdentifier;
    std::optional<std::string> localizedTitle;
    AssetCollectionType type{AssetCollectionType::Album};
    AssetCollectionSubtype subtype{AssetCollectionSubtype::AlbumRegular};

    bool operator==(const PhotoAssetCollection&) const = default;
};

} // namespace media
