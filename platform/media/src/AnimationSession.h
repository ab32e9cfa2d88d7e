#pragma once

// An animation from outside the app, loaded once in a sandboxed worker kept for it alone (a session), whose
// frames the worker draws one at a time into buffers both sides keep mapped: a frame comes back without a
// copy, as an image over the buffer it was drawn into, and that buffer is not drawn into again while the
// image lives. Whatever happens in the worker (a crash, an abort, a hang, the memory or CPU limit, a short
// or wrong answer) is a refusal with its reason, never a failure of the app; a session refused once draws
// nothing more. One call at a time (the caller serialises them); its images may go to any thread. The
// worker is ended and reaped once the session and the last of its frames are gone.
//
// Limits, per request, sized for the work and not for a machine, each a wide multiple of what the costliest
// animation the check admits costs on a quiet machine, the CPU of all the worker's threads counted (the
// renderer rasterises on threads of its own; media_animation_worker_bench, platform/media/bench/README.md):
// - Load: kLoadCpuSeconds, over 25 times a document at the check's size limit (17 MB of 2,000 layers,
//   0.063 s), with room for a worker's start when none was started ahead, which its first request pays.
// - Frame: kFrameCpuSeconds plus kFrameCpuSecondsPerPixel for each pixel of the frame, 25 times the slowest
//   frame of 2,000 moving shapes (the check's layer limit): 0.097 s at 1024 × 1024 and 0.36 s at
//   4096 × 4096, about 0.08 s plus 16 ns a pixel. (A cover's frame takes under 2 ms at a cell's size.)
// - Clock on the wall: kLoadWallSeconds and kFrameWallSeconds, for a worker that waits rather than computes.
// - Address space, which follows the picture: kBaseAddressSpace for the program and its libraries (about
//   90 MB of it, with the renderer's threads) and the renderer's own work, plus kDocumentFactor times the
//   document (the renderer's model of a 16 MB file holds 21 MB), plus kFrameFactor times the frame for the
//   layers a frame may hold beside its picture (2,000 translucent layers hold 3 pictures' worth at
//   4096 × 4096, 2,000 masked ones 7.2), plus the buffers kept mapped.

#include "AnimationDocumentCheck.h"
#include "AnimationSessionParameters.h"

#include <core/Expected.h>
#include <gfx/Forward.h>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {
class Worker;
class WorkerPool;
struct Limits;
} // namespace sandbox

namespace media {

class AnimationSession {
public:
    static constexpr double kLoadCpuSeconds = 2;
    static constexpr double kLoadWallSeconds = 20;
    static constexpr double kFrameCpuSeconds = 2;
    static constexpr double kFrameCpuSecondsPerPixel = 400e-9;
    static constexpr double kFrameWallSeconds = 20;
    static constexpr std::uint64_t kBaseAddressSpace = 256ull << 20;
    static constexpr std::uint64_t kDocumentFactor = 4;
    static constexpr std::uint64_t kFrameFactor = 12;
    static constexpr int kMaxSide = int(kMaxFrameSide);
    // Frames a session keeps buffers for: the player's two (on screen and drawn ahead), the next one drawn,
    // and those other views of the same cover still show (the worker keeps seven at most).
    static constexpr std::size_t kBuffers = 6;

    // Loads `checked` (as the check wrote it) in a worker of its own; why not, when it cannot.
    static core::Expected<std::shared_ptr<AnimationSession>, std::string>
    open(const CheckedAnimation& checked);
    ~AnimationSession();
    AnimationSession(const AnimationSession&) = delete;
    AnimationSession& operator=(const AnimationSession&) = delete;

    // As the worker read the document.
    int frameCount() const { return m_frameCount; }

    // Frame `index` (0 ..< frameCount()) at `width` × `height` pixels, as premultiplied BGRA over the
    // buffer it was drawn into; why not, when the worker failed (the session then is refused), or an
    // empty image when every buffer is still held by an earlier frame (nothing failed: ask again later).
    core::Expected<std::shared_ptr<gfx::Image>, std::string> draw(int index, int width, int height);

    // Why the session draws nothing more; empty while it works.
    const std::string& refusal() const { return m_refusal; }
    // The worker's process, for tests (0 when it is ended).
    pid_t pid() const;

    // The limits of a request of each kind.
    static sandbox::Limits loadLimits(std::size_t documentBytes);
    static sandbox::Limits frameLimits(std::size_t documentBytes, std::size_t frameBytes);
    // The workers of animation sessions; starts one ahead of a session that will be opened soon.
    static sandbox::WorkerPool& workers();

private:
    struct Kept;
    struct Buffer {
        int index{0};
        std::size_t bytes{0};
        // The frame drawn into it, while any image over it lives.
        std::weak_ptr<const void> lease;
    };
    AnimationSession() = default;
    // Loads the document into the current worker.
    std::string load();
    std::string refuse(std::string reason);

    std::shared_ptr<Kept> m_kept;
    std::vector<Buffer> m_buffers;
    std::string m_json;
    double m_frameRate{0};
    gfx::Size m_size;
    int m_frameCount{0};
    std::string m_refusal;
};

} // namespace media
