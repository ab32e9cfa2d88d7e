#pragma once

#include <media/FaceDetectionRequest.h>

#include <gfx/Forward.h>
#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media {

// Finds faces in a photo. Boxes are in the pixels of the upright image (its orientation applied), origin
// at the top left, the largest first. detectFaces() may be called from any thread, also at the same time.
class FaceDetector : public std::enable_shared_from_this<FaceDetector> {
public:
    struct Result {
        std::vector<gfx::Rect> faces;
        // Empty when detection ran (finding no face is a success); else why it could not.
        std::string error;

        bool succeeded() const { return error.empty(); }
        static Result failure(std::string reason) { return {{}, std::move(reason)}; }
    };

    virtual ~FaceDetector() = default;

    // Runs on the calling thread.
    virtual Result detectFaces(const gfx::Image& image) const = 0;

    // Runs on the global queue and calls `completion` on the main queue, unless the returned request was
    // cancelled first. The detector and the image stay alive until then.
    FaceDetectionRequest detectFacesAsync(std::shared_ptr<const gfx::Image> image,
                                          std::function<void(Result)> completion) const;
};

} // namespace media
