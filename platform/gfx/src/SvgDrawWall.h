#pragma once

// Where documents from outside the app are drawn: in the app's drawing program (`corvane-svg-draw`,
// installed beside this library), never in the app's own process. A drawing process serves one drawing at
// a time and is kept for the next while it behaves; one that failed is ended. There is no fallback: when the
// program cannot be started, nothing is drawn.
//
// Limits, per drawing, sized for the work and not for a machine:
// - CPU: kCpuSeconds, over 25 times what the costliest document the budget admits takes at any size on a
//   quiet machine (SvgBudget::kMaxWork, about 0.4 s; measured in gfx_svg_model_budget_bench: 0.35 s at
//   4000 × 3000, 0.31 s at 8000 × 8000), so a slow, busy machine never refuses an ordinary icon. The program
//   is built without the sanitizers' instrumentation, so their builds draw as fast.
// - Clock on the wall: kWallSeconds, for a process that waits rather than computes.
// - Address space: kBaseAddressSpace (the program and its libraries take about 70 MB of it) for the
//   library's own work, plus the document, the picture, and the layers the budget lets a drawing hold
//   beside it (the larger of SvgBudget::kMaxPixelBytes and the canvas plus SvgBudget::kLayerMargin).

#include "SvgDrawProcess.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx::codec {

class SvgDrawWall {
public:
    static constexpr double kCpuSeconds = 10;
    static constexpr double kWallSeconds = 60;
    static constexpr std::uint64_t kBaseAddressSpace = 256ull << 20;
    // Idle processes kept for the next drawings (a menu of icons draws from a queue or two).
    static constexpr std::size_t kIdleProcesses = 2;

    using Outcome = SvgDrawProcess::Outcome;
    struct Result {
        // Nothing when the drawing program could not be started.
        std::optional<Outcome> outcome;
        // The process that drew (0 when none was started).
        pid_t pid{0};
    };

    SvgDrawWall() = delete;

    // The limits of one drawing of `documentBytes` at `width` × `height` pixels.
    static SvgDrawProcess::Limits limitsFor(std::size_t documentBytes, int width, int height);
    // The drawing program beside this library.
    static std::filesystem::path programPath();
    // Draws `document` (as the shape model wrote it) in a drawing process; see SvgDrawProcess::draw.
    static Result draw(std::span<const std::uint8_t> document, int width, int height, double viewportWidth,
                       double viewportHeight, const SvgDrawProcess::Take& take);
    // Starts a drawing process and keeps it idle for the drawings to come, unless kIdleProcesses are idle
    // already, so that the next drawing does not wait for a start. The process loads the SVG library after
    // this returns. The process started (0 when none was).
    static pid_t startAhead();
    // Ends and reaps the idle drawing processes.
    static void endIdleProcesses();

    // For tests: another program (with its arguments) in place of the drawing program, and other limits;
    // nothing restores the defaults. Ends the idle processes.
    struct Replacement {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };
    static void replaceProgramForTesting(std::optional<Replacement> replacement);
    static void replaceLimitsForTesting(std::optional<SvgDrawProcess::Limits> limits);
};

} // namespace gfx::codec
