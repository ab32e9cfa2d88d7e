#pragma once

#include <cstddef>

namespace media {

// What an animation file may ask of the renderer; files beyond these bounds do not load.
struct AnimationLimits {
    std::size_t maxFileBytes{16u << 20};
    int maxNestingDepth{64};
    std::size_t maxLayers{2000};
    // Frames between the in and out points.
    double maxFrames{36000};
    double maxFrameRate{240};
    // Canvas width and height, in the file's units.
    int maxCanvasSide{4096};
    std::size_t maxImageAssets{256};
};

} // namespace media
