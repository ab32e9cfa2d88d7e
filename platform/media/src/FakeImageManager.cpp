/*
 * Answers image requests from pictures scripted by asset identifier, and keeps a record of
 * requests and cancellations to be read back. A request looks up its picture under the mutex when
 * it is made, then hands the answer to a block on the main queue. One mutex guards the scripted
 * pictures, both records and the holding flag.
 */
#include <media/FakeImageManager.h>

#include <core/DispatchQueue.h>

#include <algorithm>

namespace media {

void FakeImageManager::setImage(const std::string& assetIdentifier, std::shared_ptr<const gfx::Image> image) {
    std::lock_guard lock(m_mutex);
    m_images[assetIdentifier] = std::move(image);
}

void FakeImageManager::holdAnswers() {
    std::lock_guard lock(m_mutex);
    m_holding = true;
}

std::vector<FakeImageManager::Request> FakeImageManager::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<ImageRequestID> FakeImageManager::cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

ImageRequestID FakeImageManager::requestImage(const PhotoAsset& asset, gfx::Size targetSize,
                                              ImageContentMode contentMode,
                                              const ImageRequestOptions& options, ResultHandler handler) {
    std::shared_ptr<const gfx::Image> image;
    ImageRequestID id;
    {
        std::lock_guard lock(m_mutex);
        id = ++m_lastID;
        m_requests.push_back({id, asset.localIdentifier, targetSize, contentMode, options});
        // While holding, the request is recorded but its handler is dropped, so it gets no answer
        // later either.
        if (m_holding)
            return id;
        if (auto found = m_images.find(asset.localIdentifier); found != m_images.end())
            image = found->second;
    }
    ImageResultInfo info;
    if (!image)
        info.error = core::Error{"asset-missing", "no image was scripted for the asset"};
    const bool twice = image && options.deliveryMode == ImageRequestOptions::DeliveryMode::Opportunistic;
    core::DispatchQueue::main().async(
        [weak = weak_from_this(), id, image, info, twice, handler = std::move(handler)] {
            // Looked up anew before each of the two calls, so a handler that cancels its own
            // request during the degraded answer gets no second one. A destroyed manager counts as
            // cancelled. The lock ends with the check, so the handler runs unlocked and may call
            // back into the manager.
            auto isCancelled = [&weak, id] {
                auto self = weak.lock();
                if (!self)
                    return true;
                std::lock_guard lock(self->m_mutex);
                return std::find(self->m_cancelled.begin(), self->m_cancelled.end(), id) !=
                       self->m_cancelled.end();
            };
            if (twice && !isCancelled()) {
                ImageResultInfo degraded;
                degraded.degraded = true;
                handler(image, degraded);
            }
            if (!isCancelled())
                handler(image, info);
        });
    return id;
}

void FakeImageManager::cancelImageRequest(ImageRequestID requestID) {
    std::lock_guard lock(m_mutex);
    m_cancelled.push_back(requestID);
}

} // namespace media
