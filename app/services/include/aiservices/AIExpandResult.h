#pragma once

#include <gfx/Point.h>
#include <gfx/Size.h>

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace aiservices {

// What one AI expand job painted (a failed job hands its error instead, see AIExpandService::Completion).
struct AIExpandResult {
    // The job's source image, where it lies in the result, and the result's canvas.
    std::shared_ptr<gfx::Image> image;
    gfx::Point imageOriginalPoint;
    gfx::Size canvasSize;
    // The service's source storage path when the completion runs.
    std::optional<std::string> imageName;
    // The result's storage path and image (never null), and whether it is flagged as not safe for work.
    std::string imagePath;
    std::shared_ptr<gfx::Image> resultImage;
    bool nsfw{false};
};

} // namespace aiservices
