#pragma once

// What a decode of a HEIF file makes, decided from its container alone: which picture (the primary, or
// its thumbnail where that serves the size asked), and the size it comes out at. The app plans
// with it before it asks the worker, so it knows the picture's size, and the worker plans the same before
// it decodes. Nothing here depends on the rest of the app: the worker program compiles it as it is.

#include "HeifContainer.h"

#include <cstdint>
#include <optional>

namespace gfx::codec {

struct HeifRequest {
    std::uint64_t maxPixelCount{0};
    // The size the picture comes out at, shrunk (0 × 0: the primary's displayed size): the file's own
    // thumbnail serves as HeifContainer::itemFor says, at its own size where it is smaller.
    std::uint32_t width{0};
    std::uint32_t height{0};
    // The primary only, never a thumbnail (asked again when the thumbnail did not decode).
    bool primaryOnly{false};
    // The side of the tile the picture is shown in (HeifContainer::itemFor), 0 when none.
    std::uint32_t tileSide{0};
};

struct HeifPlan {
    std::uint32_t item{0};
    // The item's displayed size, and the size the picture comes out at (no larger).
    std::uint32_t itemWidth{0};
    std::uint32_t itemHeight{0};
    std::uint32_t width{0};
    std::uint32_t height{0};
    // Whether the picture has no alpha plane (every pixel comes out opaque).
    bool opaque{true};
    // The pixels the codec decodes for it: the stored picture (a grid's tiles) and its alpha plane's.
    std::uint64_t decodedPixels{0};
    // The plan's picture in bytes (premultiplied BGRA).
    std::uint64_t pictureBytes() const { return std::uint64_t(width) * height * 4; }
};

// The plan of `request`; nothing when the picture it needs does not decode within the request's pixel
// limit, or is smaller than the size asked (`refusal` says why).
std::optional<HeifPlan> planHeif(const HeifContainer& container, const HeifRequest& request,
                                 HeifContainer::Refusal* refusal);

} // namespace gfx::codec
