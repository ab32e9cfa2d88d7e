#pragma once

#include <foundation/KOServicesError.h>

#include <core/Task.h>

#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}

namespace cutout {

// The precise tool's subject mask from the AI server. The client lives in a later area; the cutout
// screen gets one from the factory that area installs at start-up (tests install fakes), and has none
// until then.
class ServerCutout {
public:
    // The mask (alpha = the subject; never null), or the failure. Runs on the main queue.
    using Completion = std::function<void(foundation::KOServicesOutcome<std::shared_ptr<gfx::Image>> mask)>;
    using Factory = std::function<std::shared_ptr<ServerCutout>()>;

    virtual ~ServerCutout() = default;

    // Asks for the mask of `image` (the photo fitted into 512 × 512) in the 512 × 512 frame of that image.
    // Blocks the calling task until the work is done, so run it inside a task (never on the main thread)
    // and keep that task in setTask(). `complete` is called exactly once, on the main queue; a time-out
    // comes as KOServicesError::timeout with its reason.
    virtual void start(std::shared_ptr<gfx::Image> image, Completion complete) = 0;

    // The task running start(): a caller stores its new one here and cancels the one before. Any thread.
    virtual std::optional<core::Task> task() const = 0;
    virtual void setTask(std::optional<core::Task> task) = 0;

    // Installs the factory (an empty one removes it). Any thread.
    static void setFactory(Factory factory);
    // A new client from the factory; none when no factory is installed.
    static std::shared_ptr<ServerCutout> make();
};

} // namespace cutout
