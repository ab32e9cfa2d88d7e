#pragma once

#include <media/PhotoAsset.h>

#include <optional>

namespace media {

// What a fetch of assets keeps and in which order. Without a sort, assets come in the library's own
// order (oldest first, then by where their file is) and collections in theirs.
struct FetchOptions {
    enum class Sort { None, CreationDateAscending, CreationDateDescending };

    // Keeps only assets of this type (the "mediaType = %d" predicate).
    std::optional<MediaType> mediaType;
    Sort sort{Sort::None};

    bool operator==(const FetchOptions&) const = default;
};

} // namespace media
