#pragma once

#include <foundation/KOServicesError.h>

#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}

namespace ai {

// What the AI expand presenter asks of its screen. Main thread only.
class AIExpandView {
public:
    virtual ~AIExpandView() = default;

    // A job is starting: the processing page shows.
    virtual void showProcessing() = 0;
    // The job ended; `failed` when it made no new step, with the job's error when it had one.
    virtual void finishProcessing(bool failed, const std::optional<foundation::KOServicesError>& error) = 0;
    // Shows a step: its result, whether that is flagged as not safe for work, the image that was sent,
    // whether to animate, where that image lies in the result (result pixels) and the result's size.
    virtual void showStep(std::shared_ptr<gfx::Image> result, bool nsfw, std::shared_ptr<gfx::Image> input,
                          bool animated, gfx::Rect frame, gfx::Size canvasSize) = 0;
    // Draws the user's eye to the expand button.
    virtual void shakeExpandButton() = 0;
    // Hands the image to be saved to the save page.
    virtual void openSavePage(std::shared_ptr<gfx::Image> image) = 0;
};

} // namespace ai
