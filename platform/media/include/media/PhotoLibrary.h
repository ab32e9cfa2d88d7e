#pragma once

#include <media/FetchOptions.h>
#include <media/FetchResult.h>
#include <media/PhotoAsset.h>
#include <media/PhotoAssetCollection.h>
#include <media/PhotoAuthorizationStatus.h>
#include <media/PhotoAuthorizer.h>
#include <media/PhotoChange.h>
#include <media/PhotoChangeRequest.h>

#include <core/Expected.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace media {

// The photo library over a folder. Each direct, visible sub-folder is a user album (titled by its name,
// listed in name order) holding the images anywhere below it; the smart album "All Photos" holds every
// image under the root. Images are the files the decoders recognise by their signature (PNG, JPEG,
// WebP, GIF); their size and date come from the header alone, unreadable or truncated files are left
// out, hidden entries are skipped and links to folders are not followed. A missing root is an empty
// library; the first photo written makes it. The library never writes outside its root.
//
// Fetches give snapshots and work only while access is authorized (only the selected photos under
// Limited access); otherwise they are empty. Changes are committed one at a time, on the library's
// worker (performChanges) or inline (performChangesAndWait), and the folder is watched: observers hear
// of each change that alters the library, off the main thread. Any thread.
class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
public:
    // The title of the smart album of every photo.
    static constexpr std::string_view allPhotosTitle = "All Photos";

    // The folder the app's library lives in: $CORVANE_PHOTOS when set, else `configured` (the app's
    // setting), else the user's pictures folder.
    static std::filesystem::path resolveRoot(const std::optional<std::filesystem::path>& configured);
    // The library the app shares, made on first use over resolveRoot() of the folder given to
    // configureShared() (which must come before that first use to count).
    static std::shared_ptr<PhotoLibrary> shared();
    static void configureShared(std::optional<std::filesystem::path> configuredFolder);

    // Removes what changes cut short by the end of the process left directly in `root`: staged photos
    // (".corvane-staging-<UUID>.<ext>") and staged album folders while still empty, once last changed
    // more than `age` ago. Nothing else is touched. Returns how many items were removed.
    static std::size_t removeAbandonedStaging(const std::filesystem::path& root, std::chrono::seconds age);

    // A library over `root`; with no authorizer, a FolderPhotoAuthorizer of that root.
    static std::shared_ptr<PhotoLibrary> create(std::filesystem::path root,
                                                std::shared_ptr<PhotoAuthorizer> authorizer = nullptr);
    ~PhotoLibrary();
    PhotoLibrary(const PhotoLibrary&) = delete;
    PhotoLibrary& operator=(const PhotoLibrary&) = delete;

    const std::filesystem::path& root() const { return m_root; }

    // Access.
    PhotoAuthorizationStatus authorizationStatus() const { return m_authorizer->status(); }
    // The handler runs on the authorizer's thread, never inline.
    void requestAuthorization(PhotoAuthorizer::Handler handler) {
        m_authorizer->requestAuthorization(std::move(handler));
    }
    void presentLimitedLibraryPicker() { m_authorizer->presentLimitedLibraryPicker(); }

    // Fetches. The first one indexes the folder.
    FetchResult<PhotoAssetCollection> fetchAssetCollections(AssetCollectionType type,
                                                            AssetCollectionSubtype subtype) const;
    FetchResult<PhotoAsset> fetchAssets(const PhotoAssetCollection& collection,
                                        const FetchOptions& options) const;
    // Every asset of the library.
    FetchResult<PhotoAsset> fetchAssets(const FetchOptions& options) const;
    // The assets with these identifiers that still exist, in the library's order (or the options').
    FetchResult<PhotoAsset> fetchAssets(std::span<const std::string> identifiers,
                                        const FetchOptions& options = {}) const;

    // Changes. The body runs under the library's change lock and its requests are committed together.
    using ChangeBody = std::function<void(PhotoChangeRequest&)>;
    // Runs on the library's worker; the completion runs there too, after the observers were told.
    void performChanges(ChangeBody body, std::function<void(core::Expected<void>)> completion);
    // Runs on the calling thread and returns once committed (or failed).
    core::Expected<void> performChangesAndWait(const ChangeBody& body);

    void registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer);

    // The file of an asset, for the image managers; nothing once it is gone.
    std::optional<std::filesystem::path> fileForAsset(std::string_view localIdentifier) const;
    // For the image managers: the asset's file does not decode for what it holds (its decoder refused it,
    // not the time or memory the decode took). It is left out of the library, and the observers told, on
    // the library's worker, for as long as the file stays where it is, of the same size and time.
    void dropUndecodable(std::string_view localIdentifier);

private:
    struct Private;
    PhotoLibrary(std::filesystem::path root, std::shared_ptr<PhotoAuthorizer> authorizer);

    std::filesystem::path m_root;
    std::shared_ptr<PhotoAuthorizer> m_authorizer;
    std::unique_ptr<Private> m_private;
};

} // namespace media
