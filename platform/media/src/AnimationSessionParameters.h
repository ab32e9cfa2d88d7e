#pragma once

// The parameters of the two kinds of an animation session (sandbox::Kind::AnimationLoad and AnimationFrame),
// as the app's side (AnimationSession.h) and the worker's (media/worker/AnimationKinds.cpp) lay them out.
//
// - AnimationLoad: the input is the document as the app's check wrote it (AnimationDocumentCheck.h); the
//   parameters are AnimationLoadRequest; no output. The answer's parameters are AnimationLoaded. The worker
//   keeps the animation in the request's slot for the frames asked after it, in place of any it held there.
// - AnimationFrame: the parameters are AnimationFrameRequest; the output, exactly width × height × 4 bytes
//   in a buffer both sides keep mapped, the frame of the animation in the request's slot as premultiplied
//   BGRA rows, tightly packed, the canvas filling it (aspect kept, centred) over transparency.

#include <cstdint>

namespace media {

// No side of a frame is larger (views draw at most 4096 pixels).
inline constexpr std::uint32_t kMaxFrameSide = 4096;

// Where a worker keeps an animation: the session's cover, and the yardstick it is priced against
// (AnimationYardstick.h).
enum class AnimationSlot : std::uint32_t { Cover = 0, Yardstick = 1 };
inline constexpr std::uint32_t kAnimationSlots = 2;

struct AnimationLoadRequest {
    AnimationSlot slot{AnimationSlot::Cover};
    std::uint32_t reserved{0};
};

struct AnimationLoaded {
    std::uint32_t frameCount{0};
    // The canvas, in the document's units.
    std::uint32_t width{0};
    std::uint32_t height{0};
    // The slot it was loaded into.
    AnimationSlot slot{AnimationSlot::Cover};
    double frameRate{0};
};

struct AnimationFrameRequest {
    std::uint32_t index{0};
    std::uint32_t width{0};
    std::uint32_t height{0};
    AnimationSlot slot{AnimationSlot::Cover};
};

} // namespace media
