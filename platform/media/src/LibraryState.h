#pragma once

#include <media/FetchQuery.h>
#include <media/FetchResult.h>
#include <media/PhotoAsset.h>
#include <media/PhotoAssetCollection.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// The photo library's index of its folder and the queries over it.
namespace media::detail {

// The identifier of the "All Photos" smart album (file identifiers are hexadecimal pairs).
inline constexpr std::string_view kAllPhotosIdentifier = "library";

struct IndexedAsset {
    PhotoAsset asset;
    std::filesystem::path relativePath;
    std::string albumIdentifier; // empty directly under the root
    std::uintmax_t size{0};
    std::int64_t modifiedNanoseconds{0};

    bool operator==(const IndexedAsset&) const = default;
};

struct IndexedAlbum {
    PhotoAssetCollection collection;
    std::string folderName;

    bool operator==(const IndexedAlbum&) const = default;
};

struct LibraryIndex {
    std::vector<IndexedAsset> assets; // oldest first, then by relative path
    std::vector<IndexedAlbum> albums; // by folder name
    std::unordered_map<std::string, std::size_t> assetById;
    std::unordered_map<std::string, std::size_t> albumById;

    bool sameContent(const LibraryIndex& other) const {
        return assets == other.assets && albums == other.albums;
    }
};

// A file the image managers could not decode for what it holds, as the index keys what it read of a file:
// left out while it stays where it is, of the same size and time.
struct UndecodableFile {
    std::filesystem::path relativePath;
    std::uintmax_t size{0};
    std::int64_t modifiedNanoseconds{0};

    auto operator<=>(const UndecodableFile&) const = default;
};

// A file's identifier: the same for as long as the file exists, wherever it moves in the library.
std::string fileIdentifier(dev_t device, ino_t inode);

// Indexes the folder; files unchanged since `previous` (same identity, size, time and place) are not
// read again, and files as `undecodable` has them are left out.
std::shared_ptr<const LibraryIndex> indexFolder(const std::filesystem::path& root,
                                                const LibraryIndex* previous,
                                                const std::set<UndecodableFile>& undecodable = {});

// What a fetch sees: the index and the access at that moment.
struct LibraryState {
    std::shared_ptr<const LibraryIndex> index;
    bool accessible{false};
    bool limited{false};
    std::set<std::string> selection;
};

FetchResult<PhotoAsset> runAssetQuery(const LibraryState& state, FetchQuery query);
FetchResult<PhotoAssetCollection> runCollectionQuery(const LibraryState& state, FetchQuery query);

} // namespace media::detail
