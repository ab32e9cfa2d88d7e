#pragma once

#include <media/ImageRequestOptions.h>
#include <media/ImageResultInfo.h>
#include <media/PhotoAsset.h>

#include <gfx/Size.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace gfx {
class Image;
}

namespace media {

using ImageRequestID = std::int32_t;

// Loads the pictures of photo-library assets at a size. Results come on the main queue; an image the
// manager already holds, asked for on the main thread, is delivered at once, before requestImage()
// returns. A picture is never enlarged: one smaller than the target comes at its own size. Any thread.
class ImageManager {
public:
    using ResultHandler =
        std::function<void(std::shared_ptr<const gfx::Image> image, const ImageResultInfo& info)>;

    virtual ~ImageManager() = default;

    // The manager the app shares: a FolderImageManager over PhotoLibrary::shared() unless one was set.
    static std::shared_ptr<ImageManager> defaultManager();
    static void setDefaultManager(std::shared_ptr<ImageManager> manager);

    // `targetSize` in pixels. Answers an id (increasing) for cancelImageRequest(). The handler runs once,
    // or for an opportunistic request once or twice degraded, then final; with no image, info says why.
    virtual ImageRequestID requestImage(const PhotoAsset& asset, gfx::Size targetSize,
                                        ImageContentMode contentMode, const ImageRequestOptions& options,
                                        ResultHandler handler) = 0;
    // Nothing more is delivered for the request.
    virtual void cancelImageRequest(ImageRequestID requestID) = 0;
};

} // namespace media
