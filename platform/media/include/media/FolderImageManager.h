#pragma once

#include <media/ImageManager.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace media {

class PhotoLibrary;

// Loads the pictures of a folder photo library. Pictures are decoded at the target size (JPEG shrinks
// while decoding) by a small pool of workers, the newest request first, and kept in a memory cache
// bounded in bytes, keyed by asset, size and mode. An opportunistic request that misses the cache gets
// a quick picture at a quarter of the size first. Where its picture is a HEIF photo's thumbnail, smaller
// than the target and so shown scaled up, that comes degraded too, and the final one is decoded from the
// main picture once no other request waits (cancelling the request, as a cell leaving the screen does,
// drops it).
class FolderImageManager final : public ImageManager {
public:
    struct Options {
        int workers{2};
        std::size_t cacheBytes{64u << 20};
    };

    explicit FolderImageManager(std::shared_ptr<PhotoLibrary> library);
    FolderImageManager(std::shared_ptr<PhotoLibrary> library, Options options);
    ~FolderImageManager() override;

    ImageRequestID requestImage(const PhotoAsset& asset, gfx::Size targetSize, ImageContentMode contentMode,
                                const ImageRequestOptions& options, ResultHandler handler) override;
    void cancelImageRequest(ImageRequestID requestID) override;

    // The largest pixel buffer any decode has made so far, in pixels (to watch memory).
    std::uint64_t peakDecodedPixelCount() const;
    std::size_t cachedBytes() const;

private:
    class Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace media
