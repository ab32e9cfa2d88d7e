#pragma once

// A typical loading animation for the media benchmarks (the sessions' yardstick), and the pieces the
// benchmarks build their own animations from.

#include "AnimationDocumentPieces.h"
#include "AnimationYardstick.h"

#include <string>

namespace mediabench {

using media::documentpieces::Json;
using media::documentpieces::ramp;
using media::documentpieces::still;
using media::documentpieces::transform;

// A typical loading animation on a 512 × 512 canvas, 2 s at 60 fps: the sessions' yardstick
// (AnimationYardstick.h).
inline std::string loadingAnimation() {
    return media::AnimationYardstick::document();
}

} // namespace mediabench
