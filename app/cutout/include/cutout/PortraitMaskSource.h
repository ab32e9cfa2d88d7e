#pragma once

#include <gfx/Forward.h>

#include <functional>
#include <memory>

namespace cutout {

// Where a segmentation holder gets its person masks from.
class PortraitMaskSource {
public:
    using Completion = std::function<void(std::shared_ptr<gfx::Image> mask)>;

    virtual ~PortraitMaskSource() = default;

    // Queues one request and returns at once; `complete` runs exactly once, on the source's own thread
    // (not the main thread), with the mask or null when none could be made.
    virtual void maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete) = 0;
};

} // namespace cutout
