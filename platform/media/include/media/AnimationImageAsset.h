#pragma once

#include <gfx/Size.h>

#include <string>

namespace media {

// An image an animation file names: its id, its file name ("p") and folder ("u") as written in the
// file, and the size the animation draws it at, in its own units.
struct AnimationImageAsset {
    std::string id;
    std::string name;
    std::string directory;
    gfx::Size size;
};

} // namespace media
