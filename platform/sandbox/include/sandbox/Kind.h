#pragma once

#include <cstdint>

namespace sandbox {

// The kinds of work the worker does on outside data. The library that owns the data makes each request (the
// kind's parameters, input and output are its own) and the worker's handler of the kind does it
// (platform/README.md, "Add a kind of outside data").
enum class Kind : std::uint32_t {
    // Draws a document the SVG shape model wrote: the app's side is gfx/src/svg/SvgDrawWall.h, the worker's
    // gfx/worker/SvgDrawKind.cpp.
    SvgDraw = 1,
    // Decodes a HEIF photo (HEIC, AVIF) with libheif: the app's side is gfx/src/codecs/HeifWorker.h, the
    // worker's gfx/worker/HeifDecodeKind.cpp.
    HeifDecode = 2,
    // Tries a downloaded font as the app would use it: the app's side is gfx/src/text/FontTrial.h, the
    // worker's gfx/worker/FontTrialKind.cpp.
    FontTrial = 3,
    // Loads an animation file from outside the app (as the media library's check wrote it) into a worker kept
    // for it, a session, and says its frames and canvas; then draws its frames (AnimationFrame) into buffers
    // both sides keep mapped. The app's side is media/src/AnimationSession.h, the worker's
    // media/worker/AnimationKinds.cpp.
    AnimationLoad = 4,
    AnimationFrame = 5,
};

} // namespace sandbox
