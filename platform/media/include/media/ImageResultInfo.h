#pragma once

#include <core/Error.h>

#include <optional>

namespace media {

// What came with an image result.
struct ImageResultInfo {
    // A quick, smaller image; the final one follows.
    bool degraded{false};
    bool cancelled{false};
    // Why there is no image.
    std::optional<core::Error> error;
    // Only in a cloud and not downloaded: never, here.
    bool inCloud{false};
};

} // namespace media
