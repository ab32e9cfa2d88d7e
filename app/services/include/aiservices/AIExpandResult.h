#pragma once

#include <foundation/KOServicesError.h>

#include <gfx/Point.h>
#include <gfx/Size.h>

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace aiservices {

// The outcome of one AI expand job.
struct AIExpandResult {
    // The job's source image, position and canvas, on success and failure alike.
    std::shared_ptr<gfx::Image> image;
    gfx::Point imageOriginalPoint;
    gfx::Size canvasSize;
    // The service's source storage path when the completion runs.
    std::optional<std::string> imageName;
    // Success only: the result path and image, and whether the result is flagged as not safe for work.
    std::optional<std::string> imagePath;
    std::shared_ptr<gfx::Image> resultImage;
    bool nsfw{false};
    // Failure: the error, none for a failure of another kind.
    std::optional<foundation::KOServicesError> error;
};

} // namespace aiservices
