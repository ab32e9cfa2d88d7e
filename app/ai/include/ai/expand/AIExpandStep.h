#pragma once

#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <string>

namespace ai {

// One entry of the AI expand history: its two images as paths relative to the presenter's workspace, and
// where the sent image lies in the result.
struct AIExpandStep {
    std::string inputImagePath;
    std::string resultImagePath;
    bool nsfw{false};
    // The sent image's place in the result, in the result's pixels.
    gfx::Rect frame;
    // The result's size in pixels.
    gfx::Size canvasSize;
};

} // namespace ai
