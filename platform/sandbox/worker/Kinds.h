#pragma once

// The handler of each kind of work, defined beside the library the kind belongs to and compiled into the
// worker program by that library's CMakeLists.txt (platform/README.md, "Add a kind of outside data").

#include "KindHandler.h"

namespace sandbox::worker {

// gfx/worker/SvgDrawKind.cpp.
KindHandler& svgDrawKind();
// gfx/worker/HeifDecodeKind.cpp.
KindHandler& heifDecodeKind();
// media/worker/AnimationKinds.cpp.
KindHandler& animationLoadKind();
KindHandler& animationFrameKind();
// gfx/worker/FontTrialKind.cpp.
KindHandler& fontTrialKind();

} // namespace sandbox::worker
