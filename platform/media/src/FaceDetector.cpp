/*
 * Runs the blocking search on the global queue and delivers its result on the main queue. The
 * detector must be owned by a shared_ptr, since the queued work holds one to keep it alive.
 */
#include <media/FaceDetector.h>

#include <core/DispatchQueue.h>
#include <gfx/Image.h>

namespace media {

FaceDetectionRequest FaceDetector::detectFacesAsync(std::shared_ptr<const gfx::Image> image,
                                                    std::function<void(Result)> completion) const {
    FaceDetectionRequest request;
    auto self = shared_from_this();
    core::DispatchQueue::global().async([self, image = std::move(image), completion = std::move(completion),
                                         request]() mutable {
        if (request.isCancelled())
            return;
        Result result = image ? self->detectFaces(*image) : Result::failure("no image to search for faces");
        core::DispatchQueue::main().async(
            [completion = std::move(completion), request, result = std::move(result)]() mutable {
                // Checked again because the request may be cancelled during the search, which
                // itself is not interrupted.
                if (!request.isCancelled() && completion)
                    completion(std::move(result));
            });
    });
    return request;
}

} // namespace media
