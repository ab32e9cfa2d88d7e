/*
 * Builds an index of the images and albums under a folder and answers fetch queries from it.
 * Indexing lists the files, reuses the previous index's entries for unchanged ones, probes the
 * rest on one or more threads, then sorts the images and maps identifiers to positions. The two
 * queries read only the LibraryState they are given, not the disk, and return their matches
 * together with the query itself. They rely on the order that indexing leaves behind.
 */
#include "LibraryState.h"

#include <core/Logger.h>
#include <core/UsableCpuCount.h>

#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace media::detail {

namespace fs = std::filesystem;

namespace {

// Below this many files to read, threads cost more than they save.
constexpr std::size_t kFilesPerThread = 64;
constexpr unsigned kMaxIndexThreads = 8;

// A regular file found by the walk. Its asset stays empty if the file is left out or turns out not
// to be a readable image, and such candidates do not reach the index.
struct Candidate {
    fs::path relativePath;
    std::string albumIdentifier;
    struct stat info {};
    std::optional<IndexedAsset> asset;
};

bool isHidden(const fs::path& name) {
    const auto& text = name.native();
    return !text.empty() && text.front() == '.';
}

// Kept to the nanosecond so that two edits within one second can be told apart: 12 seconds and 5
// nanoseconds give 12000000005.
std::int64_t modifiedNanoseconds(const struct stat& info) {
    return std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// Gathers the regular files at any depth below one top-level folder, all under that folder's
// album, so trip/day1/a.jpg belongs to trip. An error while iterating ends the walk but keeps what
// was found.
void collectFiles(const fs::path& root, const fs::path& folder, const std::string& album,
                  std::vector<Candidate>& out) {
    std::error_code error;
    fs::recursive_directory_iterator it(root / folder, fs::directory_options::skip_permission_denied, error);
    for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename();
        if (isHidden(name)) {
            // Skipping the entry alone would still let the iterator enter a hidden folder, so
            // descent is turned off as well.
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        Candidate candidate;
        if (lstat(it->path().c_str(), &candidate.info) != 0 || !S_ISREG(candidate.info.st_mode))
            continue; // folders are entered by the iterator; links are never followed
        // The path is made relative to the root, not the album: with root /p and folder trip,
        // /p/trip/day/a.jpg becomes trip/day/a.jpg.
        candidate.relativePath = folder / it->path().lexically_relative(root / folder);
        candidate.albumIdentifier = album;
        out.push_back(std::move(candidate));
    }
}

// Writes only to the candidate it is given, which is why several threads can run it over different
// candidates without a lock.
void probe(const fs::path& root, Candidate& candidate) {
    auto found = gfx::ImageDecoder::probeFile(root / candidate.relativePath);
    if (!found)
        return; // not an image, or unreadable or truncated
    IndexedAsset asset;
    asset.asset.localIdentifier = fileIdentifier(candidate.info.st_dev, candidate.info.st_ino);
    asset.asset.mediaType = MediaType::Image;
    asset.asset.pixelWidth = int(found->pixelSize.width);
    asset.asset.pixelHeight = int(found->pixelSize.height);
    asset.modifiedNanoseconds = modifiedNanoseconds(candidate.info);
    // The date recorded in the photo wins; without one, the file's modification time in seconds
    // stands in.
    asset.asset.creationDate =
        found->metadata.dateTimeOriginal.value_or(core::Date(double(asset.modifiedNanoseconds) / 1e9));
    asset.relativePath = candidate.relativePath;
    asset.albumIdentifier = candidate.albumIdentifier;
    asset.size = std::uintmax_t(candidate.info.st_size);
    candidate.asset = std::move(asset);
}

} // namespace

std::string fileIdentifier(dev_t device, ino_t inode) {
    // Two 64-bit numbers in hexadecimal need at most 16 digits each, so with the dash and the
    // terminator 34 characters are enough. Device 2049 and inode 255 give "801-ff".
    char text[48];
    std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(device),
                  static_cast<unsigned long long>(inode));
    return text;
}

std::shared_ptr<const LibraryIndex> indexFolder(const fs::path& root, const LibraryIndex* previous,
                                                const std::set<UndecodableFile>& undecodable) {
    auto index = std::make_shared<LibraryIndex>();
    std::vector<Candidate> candidates;
    std::error_code error;
    std::vector<fs::path> names;
    for (fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        if (!isHidden(it->path().filename()))
            names.push_back(it->path().filename());
    // Directory order is unspecified. Sorting gives the albums a fixed order, which sameContent()
    // depends on because it compares the lists position by position.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        struct stat info {};
        if (lstat((root / name).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            IndexedAlbum album;
            album.collection.localIdentifier = fileIdentifier(info.st_dev, info.st_ino);
            album.collection.localizedTitle = name.string();
            album.collection.type = AssetCollectionType::Album;
            album.collection.subtype = AssetCollectionSubtype::AlbumRegular;
            album.folderName = name.string();
            // Taken before the album is appended, when the current size is the position it is
            // about to get.
            index->albumById[album.collection.localIdentifier] = index->albums.size();
            collectFiles(root, name, album.collection.localIdentifier, candidates);
            index->albums.push_back(std::move(album));
        } else if (S_ISREG(info.st_mode)) {
            Candidate candidate;
            candidate.relativePath = name;
            candidate.info = info;
            candidates.push_back(std::move(candidate));
        }
    }

    // Files seen before, unchanged, keep what was read; the rest are probed, spread over threads.
    std::vector<Candidate*> toProbe;
    for (auto& candidate : candidates) {
        // Path, size and time must all match, so a file that was since replaced or edited is
        // probed again.
        if (undecodable.contains({candidate.relativePath, std::uintmax_t(candidate.info.st_size),
                                  modifiedNanoseconds(candidate.info)}))
            continue;
        if (previous) {
            auto known =
                previous->assetById.find(fileIdentifier(candidate.info.st_dev, candidate.info.st_ino));
            if (known != previous->assetById.end()) {
                const IndexedAsset& old = previous->assets[known->second];
                // The identifier alone is not enough: it survives edits and moves, and the system
                // can give a deleted file's inode to a new one. A moved file is therefore read
                // again even if its content is the same.
                if (old.relativePath == candidate.relativePath &&
                    old.size == std::uintmax_t(candidate.info.st_size) &&
                    old.modifiedNanoseconds == modifiedNanoseconds(candidate.info)) {
                    candidate.asset = old;
                    // Taken from this walk, as a folder recreated under the same name can have a
                    // new identifier while its files keep theirs.
                    candidate.asset->albumIdentifier = candidate.albumIdentifier;
                    continue;
                }
            }
        }
        // These pointers stay valid because candidates is not resized from here on.
        toProbe.push_back(&candidate);
    }
    // One thread for every 64 files, at least one, and at most eight or the usable CPU count. 100
    // files give one thread and 200 give three; 1000 would give 15 and are held to the limit.
    const unsigned threads = unsigned(std::clamp<std::size_t>(
        toProbe.size() / kFilesPerThread, 1, std::min(kMaxIndexThreads, unsigned(core::usableCpuCount()))));
    if (threads == 1) {
        for (auto* candidate : toProbe)
            probe(root, *candidate);
    } else {
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                // Each thread takes every threads-th file: with three threads the first takes 0,
                // 3, 6 and the second 1, 4, 7. No candidate is shared, and neighbouring files are
                // spread over the threads.
                for (std::size_t i = t; i < toProbe.size(); i += threads)
                    probe(root, *toProbe[i]);
            });
        for (auto& worker : workers)
            worker.join();
    }

    for (auto& candidate : candidates)
        if (candidate.asset)
            index->assets.push_back(std::move(*candidate.asset));
    // The path settles equal dates, so the order does not depend on how the walk found the files.
    std::sort(index->assets.begin(), index->assets.end(), [](const IndexedAsset& a, const IndexedAsset& b) {
        if (a.asset.creationDate != b.asset.creationDate)
            return a.asset.creationDate < b.asset.creationDate;
        return a.relativePath < b.relativePath;
    });
    // Positions are only final after the sort, so the map has to be filled last.
    for (std::size_t i = 0; i < index->assets.size(); ++i)
        index->assetById[index->assets[i].asset.localIdentifier] = i;
    return index;
}

// Filters the index by media type, limited selection and the kind of query. Without access or an
// index the result is empty. Matches come in index order, not in the order of the requested
// identifiers, and an identifier given twice yields no extra match.
FetchResult<PhotoAsset> runAssetQuery(const LibraryState& state, FetchQuery query) {
    std::vector<PhotoAsset> assets;
    if (state.accessible && state.index) {
        const std::set<std::string> wanted(query.identifiers.begin(), query.identifiers.end());
        for (const auto& entry : state.index->assets) {
            const auto& id = entry.asset.localIdentifier;
            if (query.options.mediaType && *query.options.mediaType != entry.asset.mediaType)
                continue;
            if (state.limited && !state.selection.contains(id))
                continue;
            switch (query.kind) {
            case FetchQuery::Kind::AllAssets:
                break;
            case FetchQuery::Kind::AssetsInCollection:
                // The "All Photos" collection takes in every image, including those directly under
                // the root, which have no album. The continue statements in this switch move on to
                // the next image.
                if (query.collectionIdentifier != kAllPhotosIdentifier &&
                    entry.albumIdentifier != query.collectionIdentifier)
                    continue;
                break;
            case FetchQuery::Kind::AssetsWithIdentifiers:
                if (!wanted.contains(id))
                    continue;
                break;
            case FetchQuery::Kind::Collections:
                continue;
            }
            assets.push_back(entry.asset);
        }
        // The index is already oldest first, so reversing is enough; images with equal dates are
        // reversed too.
        if (query.options.sort == FetchOptions::Sort::CreationDateDescending)
            std::reverse(assets.begin(), assets.end());
    }
    return FetchResult<PhotoAsset>(std::move(assets), std::move(query));
}

// Lists the collections matching the requested type and subtype. "All Photos" is made here on
// demand, as the index holds only folders. An album is listed even if no image was found in it.
FetchResult<PhotoAssetCollection> runCollectionQuery(const LibraryState& state, FetchQuery query) {
    std::vector<PhotoAssetCollection> collections;
    if (state.accessible && state.index && query.kind == FetchQuery::Kind::Collections) {
        const auto subtype = query.collectionSubtype;
        const bool any = subtype == AssetCollectionSubtype::Any;
        if (query.collectionType == AssetCollectionType::SmartAlbum &&
            (any || subtype == AssetCollectionSubtype::SmartAlbumUserLibrary)) {
            PhotoAssetCollection all;
            all.localIdentifier = std::string(kAllPhotosIdentifier);
            all.localizedTitle = "All Photos";
            all.type = AssetCollectionType::SmartAlbum;
            all.subtype = AssetCollectionSubtype::SmartAlbumUserLibrary;
            collections.push_back(std::move(all));
        }
        if (query.collectionType == AssetCollectionType::Album &&
            (any || subtype == AssetCollectionSubtype::AlbumRegular))
            for (const auto& album : state.index->albums)
                collections.push_back(album.collection);
    }
    return FetchResult<PhotoAssetCollection>(std::move(collections), std::move(query));
}

} // namespace media::detail
