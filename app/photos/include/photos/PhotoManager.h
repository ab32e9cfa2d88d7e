#pragma once

#include <photos/Album.h>
#include <photos/AuthorizationStatus.h>

#include <media/FetchResult.h>
#include <media/ImageManager.h>
#include <media/PhotoAsset.h>

#include <core/DispatchQueue.h>

#include <gfx/Size.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gfx {
class Image;
}
namespace media {
class PhotoLibrary;
}

namespace photos {

// The app's gateway to the photo library for reading: access, albums, assets and images. Each screen
// that needs the library owns one. Operations are called on the main thread; album and asset fetches
// run one at a time on the instance's own queue and complete on the main queue.
class PhotoManager : public std::enable_shared_from_this<PhotoManager> {
public:
    using AuthorizationCompletion = std::function<void(AuthorizationStatus status, bool granted)>;
    using AlbumsCompletion =
        std::function<void(AuthorizationStatus status, std::optional<std::vector<Album>> albums)>;
    using AssetsCompletion = std::function<void(AuthorizationStatus status,
                                                std::optional<media::FetchResult<media::PhotoAsset>> assets)>;
    using ImageCompletion = std::function<void(std::shared_ptr<const gfx::Image> image)>;
    // `final`: nothing more comes for the request.
    using ThumbnailCompletion = std::function<void(std::shared_ptr<const gfx::Image> image, bool final)>;

    // Over the app's shared photo library (its folder from the app's settings) and image manager.
    static std::shared_ptr<PhotoManager> create();
    // Over a given library and image manager.
    static std::shared_ptr<PhotoManager> create(std::shared_ptr<media::PhotoLibrary> library,
                                                std::shared_ptr<media::ImageManager> imageManager);

    // The last access answer (denied until the first one). Any thread.
    AuthorizationStatus status() const { return m_status; }
    const core::DispatchQueue& photoQueue() const { return m_photoQueue; }
    const std::shared_ptr<media::PhotoLibrary>& library() const { return m_library; }
    const std::shared_ptr<media::ImageManager>& imageManager() const { return m_imageManager; }
    // The latest full-size image request, for its owner to cancel when it goes away. Main thread.
    std::optional<media::ImageRequestID> downloadRequestID() const { return m_downloadRequestID; }

    // Asks for read-write access and stores the answer in status() first. The completion runs on the
    // thread on which the answer comes (not the main thread).
    void requestAuthorization(AuthorizationCompletion completion);
    // The albums that hold images (the library's album of every photo first), or nothing without
    // access. Completes on the main queue, unless this instance is gone before access is answered.
    void fetchAlbums(AlbumsCompletion completion);
    // The images of the album (its own order), or of the whole library (oldest first) without an album
    // or one without a collection; nothing without access. Completes on the main queue, unless this
    // instance is gone before access is answered.
    void fetchAssets(std::optional<Album> album, AssetsCompletion completion);
    // The asset's picture fitting inside `targetSize` pixels, once, on the main queue (nothing on failure).
    void requestImage(const media::PhotoAsset& asset, gfx::Size targetSize, ImageCompletion completion);
    // The asset's picture covering `targetSize` pixels, on the main queue: possibly more than once (quick
    // degraded ones first; a photo's scaled-up thumbnail before a sharper picture from the photo itself).
    // Answers the request, for cancelThumbnail().
    static media::ImageRequestID requestThumbnail(const media::PhotoAsset& asset, gfx::Size targetSize,
                                                  ThumbnailCompletion completion);
    // Nothing more comes for the request.
    static void cancelThumbnail(media::ImageRequestID request);

private:
    PhotoManager(std::shared_ptr<media::PhotoLibrary> library,
                 std::shared_ptr<media::ImageManager> imageManager);

    std::vector<Album> listAlbums() const;
    media::FetchResult<media::PhotoAsset> listAssets(const std::optional<Album>& album) const;

    std::shared_ptr<media::PhotoLibrary> m_library;
    std::shared_ptr<media::ImageManager> m_imageManager;
    std::atomic<AuthorizationStatus> m_status{AuthorizationStatus::denied};
    core::DispatchQueue m_photoQueue{"PhotoManager.photoQueue"};
    std::optional<media::ImageRequestID> m_downloadRequestID;
};

} // namespace photos
