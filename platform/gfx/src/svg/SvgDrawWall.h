#pragma once

// Where documents from outside the app are drawn: in the sandboxed worker (sandbox/WorkerPool.h; the SVG
// kind, SvgDrawParameters.h), never in the app's own process. A worker draws one drawing at a time and is
// kept for the next while it behaves; one that failed is ended. There is no fallback: when the worker cannot
// be started, nothing is drawn.
//
// Limits, per drawing, sized for the work and not for a machine:
// - CPU: SvgBudget::cpuSecondsFor the drawing's size, SvgBudget::kCpuMultiple times what the costliest
//   document the budget admits at that size took (SvgBudget::kCostliestAdmitted, measured in
//   gfx_svg_model_budget_bench: 6.7 s at 100 px, 11.4 s at 512², 16.4 s at 4000 × 3000, 17.8 s at
//   8000 × 8000), so a slow, busy machine never refuses an ordinary icon, and an icon that runs away is
//   ended in seconds rather than at a large picture's limit. The worker is built without the sanitizers'
//   instrumentation, so their builds draw as fast.
// - Clock on the wall: kWallSeconds, for a worker that waits rather than computes.
// - Address space: kBaseAddressSpace (the worker and its libraries take about 70 MB of it) for the
//   library's own work, plus the document, the picture, and the layers the budget lets a drawing hold
//   beside it (the larger of SvgBudget::kMaxPixelBytes and the canvas plus SvgBudget::kLayerMargin), plus
//   the worker's picture buffer where the picture is not drawn into it.
// The workers' hard limits (ceilings()): kLifeCpuSeconds of CPU over a worker's life, after which it is
// replaced, and the address space of the largest drawing the budget admits (a canvas of
// SvgBudget::kMaxWork ÷ SvgBudget::kCanvasPixel pixels) with a document of kLargestDocumentBytes, more than
// the shape model writes of the largest document it reads, beside a picture buffer of the largest size.
//
// Where a picture goes: one that fits the exchange area's room is copied out of it. A larger one, up to
// kMaxKeptPictureBytes (a 16-MP photo's mask), is drawn into the worker's picture buffer, which both sides
// keep mapped from one drawing to the next (made, or made again larger, for the largest picture the worker
// has drawn), and copied out: a fresh file's pages mapped, faulted and freed on both sides for each drawing
// cost the kernel more than the drawing itself. Each idle worker may so hold one such buffer, until it has
// waited sandbox::WorkerPool::kIdleSeconds for a drawing and is ended with it (on both sides). A picture
// larger still (rare, and the memory it would hold for good is not worth it) goes through a file of its
// own, whose pages the image takes without a copy.

#include "SvgBudget.h"
#include "SvgModelReader.h"

#include <sandbox/Limits.h>
#include <sandbox/Outcome.h>
#include <sandbox/Worker.h>
#include <sandbox/WorkerPool.h>

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace gfx::codec {

class SvgDrawWall {
public:
    static constexpr double kWallSeconds = 60;
    static constexpr std::uint64_t kBaseAddressSpace = 256ull << 20;
    // Idle workers kept for the next drawings (a menu of icons draws from a queue or two).
    static constexpr std::size_t kIdleProcesses = 2;
    static constexpr double kLifeCpuSeconds = 600;
    static constexpr std::uint64_t kLargestDocumentBytes = 4 * SvgModelReader::kMaxBytes;
    static constexpr std::size_t kMaxKeptPictureBytes = std::size_t(64) << 20;
    // The number of the worker's picture buffer (sandbox::Worker::keepBuffer).
    static constexpr int kPictureBuffer = 1;

    // The address space of one drawing of `documentBytes` at `width` × `height` pixels.
    static constexpr std::uint64_t addressSpaceFor(std::uint64_t documentBytes, std::uint64_t width,
                                                   std::uint64_t height) {
        const std::uint64_t canvas = width * height * 4;
        const std::uint64_t layers = std::max(SvgBudget::kMaxPixelBytes, canvas + SvgBudget::kLayerMargin);
        return kBaseAddressSpace + documentBytes + canvas + layers;
    }
    // The limits of one drawing of `documentBytes` at `width` × `height` pixels.
    static sandbox::Limits limitsFor(std::uint64_t documentBytes, std::uint64_t width, std::uint64_t height) {
        return {SvgBudget::cpuSecondsFor(width, height), kWallSeconds,
                addressSpaceFor(documentBytes, width, height)};
    }
    // The workers' hard limits.
    static constexpr sandbox::Ceilings ceilings() {
        return {kLifeCpuSeconds,
                addressSpaceFor(kLargestDocumentBytes, SvgBudget::kMaxWork / SvgBudget::kCanvasPixel, 1) +
                    kMaxKeptPictureBytes};
    }

    using Outcome = sandbox::Outcome;
    using Take = sandbox::Worker::Take;
    using Replacement = sandbox::WorkerPool::Replacement;
    struct Result {
        // Nothing when the worker could not be started.
        std::optional<Outcome> outcome;
        // The worker that drew (0 when none was started).
        pid_t pid{0};
    };

    SvgDrawWall() = delete;

    // Draws `document` (as the shape model wrote it) at `width` × `height` pixels, its viewport filling
    // `viewportWidth` × `viewportHeight` from the top left; `take` gets the picture when the outcome is Done
    // (see sandbox::Worker::call).
    static Result draw(std::span<const std::uint8_t> document, int width, int height, double viewportWidth,
                       double viewportHeight, const Take& take);
    // Starts a worker and keeps it idle for the drawings to come, unless kIdleProcesses are idle already, so
    // that the next drawing does not wait for a start. The worker loads the SVG library after this returns.
    // The worker started (0 when none was).
    static pid_t startAhead();
    // Ends and reaps the idle workers.
    static void endIdleProcesses();

    // For tests: another program (with its arguments) in place of the worker, and other limits; nothing
    // restores the defaults. Ends the idle workers.
    static void replaceProgramForTesting(std::optional<Replacement> replacement);
    static void replaceLimitsForTesting(std::optional<sandbox::Limits> limits);
};

} // namespace gfx::codec
