#pragma once

#include <media/FetchOptions.h>
#include <media/PhotoAssetCollection.h>

#include <string>
#include <vector>

namespace media {

// The fetch that made a result, kept with it so the result can be made again after a change.
struct FetchQuery {
    enum class Kind { Collections, AllAssets, AssetsInCollection, AssetsWithIdentifiers };

    Kind kind{Kind::AllAssets};
    AssetCollectionType collectionType{AssetCollectionType::Album};
    AssetCollectionSubtype collectionSubtype{AssetCollectionSubtype::Any};
    std::string collectionIdentifier;
    std::vector<std::string> identifiers;
    FetchOptions options;

    bool operator==(const FetchQuery&) const = default;
};

} // namespace media
