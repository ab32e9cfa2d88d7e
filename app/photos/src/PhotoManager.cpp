/*
 * Stands between the picker and the photo library: it asks for access, lists albums and assets,
 * and requests images and thumbnails. Both fetches take the same path: authorization first, then
 * the listing on m_photoQueue, then the completion on the main queue together with the current
 * status. The callbacks refer to the manager through weak_from_this, so it has to be owned by a
 * shared pointer, as the create functions provide.
 */
#include <photos/PhotoManager.h>

#include <foundation/AppSettings.h>

#include <media/ImageResultInfo.h>
#include <media/PhotoLibrary.h>

#include <core/Logger.h>

#include <mutex>

namespace photos {

namespace {

// Reduces the library's answer to a status and a granted flag. Limited access counts as granted,
// while undetermined and restricted are both reported as denied.
std::pair<AuthorizationStatus, bool> mapped(media::PhotoAuthorizationStatus status) {
    switch (status) {
    case media::PhotoAuthorizationStatus::Limited:
        return {AuthorizationStatus::limit, true};
    case media::PhotoAuthorizationStatus::Authorized:
        return {AuthorizationStatus::authorized, true};
    case media::PhotoAuthorizationStatus::NotDetermined:
    case media::PhotoAuthorizationStatus::Restricted:
    case media::PhotoAuthorizationStatus::Denied:
        break;
    }
    return {AuthorizationStatus::denied, false};
}

// The app's library lives in the folder its settings name (the photo library itself lets
// CORVANE_PHOTOS override that, and falls back to the user's pictures folder).
std::shared_ptr<media::PhotoLibrary> sharedLibrary() {
    static std::once_flag configured;
    // The folder is read from the settings once per process, before the shared library is fetched
    // here; a later change of the setting is not passed on. An empty setting passes no folder,
    // which leaves the choice to the library.
    std::call_once(configured, [] {
        const auto& folder = foundation::AppSettings::current().photoLibraryFolder;
        media::PhotoLibrary::configureShared(folder.empty() ? std::nullopt
                                                            : std::optional<std::filesystem::path>(folder));
    });
    return media::PhotoLibrary::shared();
}

} // namespace

std::shared_ptr<PhotoManager> PhotoManager::create() {
    // A statement of its own, so the folder is configured before the default image manager is
    // asked for; as two arguments of one call their order would be unspecified.
    auto library = sharedLibrary();
    return create(std::move(library), media::ImageManager::defaultManager());
}

std::shared_ptr<PhotoManager> PhotoManager::create(std::shared_ptr<media::PhotoLibrary> library,
                                                   std::shared_ptr<media::ImageManager> imageManager) {
    return std::shared_ptr<PhotoManager>(new PhotoManager(std::move(library), std::move(imageManager)));
}

PhotoManager::PhotoManager(std::shared_ptr<media::PhotoLibrary> library,
                           std::shared_ptr<media::ImageManager> imageManager)
    : m_library(std::move(library)), m_imageManager(std::move(imageManager)) {}

void PhotoManager::requestAuthorization(AuthorizationCompletion completion) {
    m_library->requestAuthorization(
        [weak = weak_from_this(), completion = std::move(completion)](auto answer) {
            const auto [status, granted] = mapped(answer);
            // The status is stored before the completion runs, so code that then asks the manager
            // sees the new answer. The completion is called even if the manager is gone, and
            // nothing here moves it to the main queue.
            if (auto self = weak.lock())
                self->m_status = status;
            completion(status, granted);
        });
}

void PhotoManager::fetchAlbums(AlbumsCompletion completion) {
    requestAuthorization(
        [weak = weak_from_this(), completion = std::move(completion)](AuthorizationStatus, bool granted) {
            auto self = weak.lock();
            if (!self)
                return; // gone while access was asked for: nothing further
            // A refusal still gets an answer, but with no list at all, which differs from the
            // empty list of a library without usable albums.
            if (!granted) {
                core::DispatchQueue::main().async(
                    [self, completion] { completion(self->status(), std::nullopt); });
                return;
            }
            // The queued work holds the manager only weakly: if it is released while the work
            // waits, the listing is skipped and the completion is not called.
            self->m_photoQueue.async([weak, completion] {
                auto self = weak.lock();
                if (!self)
                    return;
                auto albums = self->listAlbums();
                core::DispatchQueue::main().async([self, completion, albums = std::move(albums)]() mutable {
                    completion(self->status(), std::move(albums));
                });
            });
        });
}

// Follows the path of fetchAlbums, except that the queued work holds the manager strongly. Once
// access is granted and the work is queued, the completion arrives even if the caller has let go
// of the manager; if it goes away while access is being asked for, there is no answer.
void PhotoManager::fetchAssets(std::optional<Album> album, AssetsCompletion completion) {
    requestAuthorization([weak = weak_from_this(), album = std::move(album),
                          completion = std::move(completion)](AuthorizationStatus, bool granted) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!granted) {
            core::DispatchQueue::main().async(
                [self, completion] { completion(self->status(), std::nullopt); });
            return;
        }
        // Held until its completion has been scheduled.
        self->m_photoQueue.async([self, album, completion] {
            auto assets = self->listAssets(album);
            core::DispatchQueue::main().async([self, completion, assets = std::move(assets)]() mutable {
                completion(self->status(), std::move(assets));
            });
        });
    });
}

std::vector<Album> PhotoManager::listAlbums() const {
    // Sorting newest first makes the first asset the latest picture, which serves as the cover.
    // The image filter also shapes the count: an album of three photos and two videos counts 3,
    // and one with only videos is left out below.
    const media::FetchOptions newestFirst{media::MediaType::Image,
                                          media::FetchOptions::Sort::CreationDateDescending};
    std::vector<Album> albums;
    // This order puts smart albums ahead of the others in the result.
    for (auto type : {media::AssetCollectionType::SmartAlbum, media::AssetCollectionType::Album}) {
        for (const auto& collection :
             m_library->fetchAssetCollections(type, media::AssetCollectionSubtype::Any)) {
            auto assets = m_library->fetchAssets(collection, newestFirst);
            // Skipping empty collections also guarantees that firstObject below has a value to
            // dereference.
            if (assets.empty() || !collection.localizedTitle || collection.localizedTitle->empty())
                continue;
            Album album;
            album.title = *collection.localizedTitle;
            album.identifier = collection.localIdentifier;
            album.count = int(assets.count());
            album.coverAssetID = assets.firstObject()->localIdentifier;
            // Recognized by subtype rather than by title, since the title is localized.
            album.isRecently = collection.subtype == media::AssetCollectionSubtype::SmartAlbumUserLibrary;
            // Kept so that listAssets can query this collection directly, without searching for it
            // by identifier.
            album.collection = collection;
            albums.push_back(std::move(album));
        }
    }
    return albums;
}

media::FetchResult<media::PhotoAsset> PhotoManager::listAssets(const std::optional<Album>& album) const {
    // An album without a collection is treated like no album: all images of the library, oldest
    // first. With a collection no sort is named, so the default of FetchOptions applies.
    if (album && album->collection)
        return m_library->fetchAssets(*album->collection, media::FetchOptions{media::MediaType::Image});
    return m_library->fetchAssets(
        media::FetchOptions{media::MediaType::Image, media::FetchOptions::Sort::CreationDateAscending});
}

void PhotoManager::requestImage(const media::PhotoAsset& asset, gfx::Size targetSize,
                                ImageCompletion completion) {
    media::ImageRequestOptions options;
    options.deliveryMode = media::ImageRequestOptions::DeliveryMode::HighQualityFormat;
    options.resizeMode = media::ImageRequestOptions::ResizeMode::Exact;
    options.version = media::ImageRequestOptions::Version::Current;
    options.networkAccessAllowed = true;
    // A new call overwrites this identifier, so only the latest request can be found through it.
    m_downloadRequestID = m_imageManager->requestImage(
        asset, targetSize, media::ImageContentMode::AspectFit, options,
        [completion = std::move(completion)](auto image, const media::ImageResultInfo& info) {
            // Why a photo did not open is kept for the log (the image manager's reasons name no path).
            if (!image)
                core::Logger::error("Photo library: the photo could not be opened: " +
                                    (info.error ? info.error->code + ": " + info.error->message
                                                : std::string("no image and no reason")));
            // Reached on failure too, after the log entry, so the completion has to cope with an
            // empty image.
            completion(image);
        });
}

// Opportunistic delivery may bring a degraded image ahead of the final one. The completion's flag
// is false for a degraded image and true otherwise, so the caller knows whether a better one may
// follow and must accept more than one call.
media::ImageRequestID PhotoManager::requestThumbnail(const media::PhotoAsset& asset, gfx::Size targetSize,
                                                     ThumbnailCompletion completion) {
    media::ImageRequestOptions options;
    options.deliveryMode = media::ImageRequestOptions::DeliveryMode::Opportunistic;
    options.resizeMode = media::ImageRequestOptions::ResizeMode::Fast;
    options.version = media::ImageRequestOptions::Version::Current;
    options.networkAccessAllowed = true;
    return media::ImageManager::defaultManager()->requestImage(
        asset, targetSize, media::ImageContentMode::AspectFill, options,
        [completion = std::move(completion)](auto image, const media::ImageResultInfo& info) {
            completion(image, !info.degraded);
        });
}

void PhotoManager::cancelThumbnail(media::ImageRequestID request) {
    // Uses the same default manager as requestThumbnail, because a request identifier belongs to
    // the manager that issued it.
    media::ImageManager::defaultManager()->cancelImageRequest(request);
}

} // namespace photos
