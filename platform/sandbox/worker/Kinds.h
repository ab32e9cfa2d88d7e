#pragma once

// The handler of each kind of work, defined beside the library the kind belongs to and compiled into a module
// of the worker by that library's CMakeLists.txt (corvane_worker_kinds; platform/README.md, "Add a kind of
// outside data"), and the module each kind's handler is in.

#include "KindHandler.h"

#include <sandbox/Kind.h>

#include <string_view>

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

// Which module holds a kind's handler: corvane-worker-<module>.so beside the worker program.
struct KindModule {
    Kind kind;
    std::string_view module;
};
inline constexpr KindModule kKindModules[] = {
    {Kind::SvgDraw, "svg-draw"},        {Kind::HeifDecode, "heif-decode"},   {Kind::FontTrial, "font-trial"},
    {Kind::AnimationLoad, "animation"}, {Kind::AnimationFrame, "animation"},
};

} // namespace sandbox::worker
