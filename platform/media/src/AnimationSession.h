#pragma once

// An animation from outside the app, loaded once in a sandboxed worker kept for it alone (a session), whose
// frames the worker draws one at a time into buffers both sides keep mapped: a frame comes back without a
// copy, as an image over the buffer it was drawn into, and that buffer is not drawn into again while the
// image lives. Whatever happens in the worker (a crash, an abort, a hang, the memory or CPU limit, a short
// or wrong answer) is a refusal with its reason, never a failure of the app; a session refused once draws
// nothing more. One call at a time (the caller serialises them); its images may go to any thread. The
// worker is ended and reaped once the session and the last of its frames are gone.
//
// What a session may spend is priced against a yardstick measured in its own worker (AnimationYardstick.h):
// an animation of our own as costly as the costliest of the app's ordinary covers, whose load and whose frame
// at each size the process measures once, in a worker, the CPU of all its threads counted. So a slow or
// loaded machine, or a sanitizer's build, slows the price as it slows the cover, and no limit below is a
// time of its own but the ceilings, the most any request is given, whatever the yardstick says:
// - The yardstick is loaded first in every worker of a session, under the load's ceiling: that request
//   also pays for the worker's start when none was started ahead.
// - Load: kLoadYardsticks times the yardstick's load for each yardstick's worth of document bytes (at
//   least one), so that a large document is given what its size asks. The app's ordinary covers load in
//   under one yardstick so priced (0.66 at the most), so fifty leaves room for a cover larger or more
//   intricate than ours; a document whose renderer's model multiplies its layers (precomps that show the
//   next level ten times, ten levels deep) runs out of it in a few hundredths of a second, where it ran
//   to the ceiling before.
// - Frame: kFrameLimitYardsticks times the yardstick's frame at the same size, the most one frame may
//   cost: a frame that runs out of it (an ellipse 10^9 units wide, which the renderer flattens for
//   seconds) ends the session, a refusal. Far above what an ordinary cover's frame costs even on a bad
//   moment (3.4 yardsticks at the most, among a session's first frames): only a runaway reaches it.
// - Dear frames: a frame that costs more than kDearFrameYardsticks times the yardstick is dear, and
//   kDearFramesInARow dear frames in a row end the session too (5,000 repeater copies, 2,000 layers drawn
//   over each other, a stroke that crosses itself 2,000 times: tens to hundreds of yardsticks a frame).
//   Before that refusal the yardstick is drawn again, then, and the frames must still cost that many times
//   it: a machine that became slower since the yardstick was measured slows both. The app's animations
//   cost up to 2.4 yardsticks at their dearest frame drawn by the painter alone, and 3.4 through the worker,
//   whose first frames also fill its buffers' fresh pages; ten leaves them three times that on a loaded
//   machine, and the hostile ones cost 12 and more. Three in a row keep a lone slow frame (a page fault
//   storm, a busy neighbour) from ending a cover. A refused cover thus costs its load and at most three
//   frames of a hundred yardsticks: 0.06 to 0.32 s in all at 512 pixels (media_hostile_animation_test).
// - Frames smaller than AnimationYardstick::kMinSide square are priced at that size: their cost is mostly
//   what any request costs.
// - The ceilings, per request, sized for the work and not for a machine, each a wide multiple of what the
//   costliest animation the check admits costs on a quiet machine (media_animation_worker_bench,
//   platform/media/bench/README.md): kLoadCpuSeconds, over 25 times a document at the check's size limit
//   (17 MB of 2,000 layers, 0.063 s), with room for a worker's start; kFrameCpuSeconds plus
//   kFrameCpuSecondsPerPixel for each pixel of the frame, 25 times the slowest frame of 2,000 moving
//   shapes (the check's layer limit): 0.097 s at 1024 × 1024 and 0.36 s at 4096 × 4096.
// - Clock on the wall: kLoadWallSeconds and kFrameWallSeconds, for a worker that waits rather than computes.
// - Address space, which follows the picture: kBaseAddressSpace for the program and its libraries (about
//   90 MB of it, with the renderer's threads) and the renderer's own work, plus kDocumentFactor times the
//   document (the renderer's model of a 16 MB file holds 21 MB), plus kFrameFactor times the frame for the
//   layers a frame may hold beside its picture (2,000 translucent layers hold 3 pictures' worth at
//   4096 × 4096, 2,000 masked ones 7.2), plus the buffers kept mapped.
// A worker taken over by a document can make the yardstick look dearer than it is, and so spend up to the
// ceilings, which hold whatever it does.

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
#include <utility>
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
    static constexpr double kLoadYardsticks = 50;
    static constexpr double kFrameLimitYardsticks = 100;
    static constexpr double kDearFrameYardsticks = 10;
    static constexpr int kDearFramesInARow = 3;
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

    // The ceilings of a request of each kind.
    static sandbox::Limits loadLimits(std::size_t documentBytes);
    static sandbox::Limits frameLimits(std::size_t documentBytes, std::size_t frameBytes);
    // The CPU a cover's load of `documentBytes` may spend, against the yardstick's load; and a frame,
    // against the yardstick's frame at its size.
    static double loadSeconds(std::size_t documentBytes, double yardstickLoadSeconds);
    static double frameSeconds(std::size_t documentBytes, std::size_t frameBytes,
                               double yardstickFrameSeconds);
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
    struct Loaded;
    // Loads the document into a worker of its own, the yardstick first.
    std::string load();
    // Loads `json` into `slot` of `kept`'s worker within `cpuSeconds`.
    static Loaded loadInto(Kept& kept, AnimationSlot slot, std::string_view json, double cpuSeconds);
    // The yardstick's frame at `size`, drawn now into the kept `buffer`: its CPU, or why it could not be
    // drawn.
    core::Expected<double, std::string> drawYardstick(std::pair<int, int> size, int buffer);
    std::string refuse(std::string reason);

    std::shared_ptr<Kept> m_kept;
    std::vector<Buffer> m_buffers;
    std::string m_json;
    double m_frameRate{0};
    gfx::Size m_size;
    int m_frameCount{0};
    std::string m_refusal;
    // The dear frames drawn in a row, the first of them, and the cheapest.
    int m_dearInARow{0};
    int m_firstDear{0};
    double m_cheapestDear{0};
};

} // namespace media
