#pragma once

#include <media/ImageManager.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media {

// A scripted image manager for tests: answers each request with the image given for its asset (or an
// "asset-missing" error), on the main queue, degraded first for opportunistic requests; records the
// requests and cancellations. Made with std::make_shared (deliveries hold it weakly). Any thread.
class FakeImageManager final : public ImageManager, public std::enable_shared_from_this<FakeImageManager> {
public:
    struct Request {
        ImageRequestID id{0};
        std::string assetIdentifier;
        gfx::Size targetSize;
        ImageContentMode contentMode{ImageContentMode::AspectFit};
        ImageRequestOptions options;
    };

    void setImage(const std::string& assetIdentifier, std::shared_ptr<const gfx::Image> image);
    // From now on requests are recorded and never answered: each picture stays on its way.
    void holdAnswers();

    std::vector<Request> requests() const;
    std::vector<ImageRequestID> cancelled() const;

    ImageRequestID requestImage(const PhotoAsset& asset, gfx::Size targetSize, ImageContentMode contentMode,
                                const ImageRequestOptions& options, ResultHandler handler) override;
    void cancelImageRequest(ImageRequestID requestID) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const gfx::Image>> m_images;
    std::vector<Request> m_requests;
    std::vector<ImageRequestID> m_cancelled;
    ImageRequestID m_lastID{0};
    bool m_holding{false};
};

} // namespace media
