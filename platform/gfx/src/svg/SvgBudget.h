#pragma once

#include "SvgModel.h"

#include <cstdint>
#include <optional>
#include <string>

namespace gfx::codec {

// What drawing a model costs at a size in pixels, from the model alone, in work units of about a
// nanosecond of CPU each (a pixel painted in a plain colour). The canvas is charged for its pixels; each
// fill and each stroke for the pixels its box covers on the canvas (after every transform, the stroke's
// width and joins included, within the boxes of the clip paths it is drawn under) times what its paint
// costs a pixel (a gradient also by the stops it looks through, as often as the drawing library looks through
// them again along a row: up to every pixel where it repeats within one), for the rows it covers, for the
// pieces its outline is flattened into at that size (curves by their length on the canvas, round joins
// and caps by the pen the stroke's width needs), for the pieces present on each row and for the sorts
// their crossings force on the scan converter. Group opacity draws through a layer the size of the canvas;
// a clip path (in user space, the only kind the model holds) makes none, but every fill and stroke under
// it pays again for the clip's whole outline, which the drawing library cuts it by. Pricing stops once
// the limit is passed. Calibrated with gfx_svg_model_budget_bench, where the costliest document of each
// kind the budget admits is drawn: an allowed document costs at most kMaxWork, and holds the canvas and
// the layers open at once, nothing else of its size.
//
// What it does not model, and leaves to the limits of the process that draws: the drawing library's own
// costs beside these terms (how it allocates, caches and composites, which may change with its version),
// crossings counted only as an upper bound from the bands of rows pieces share, and the cost of a
// gradient beyond its kind, spread and stops and how far it moves from one pixel to the next (a radial
// one's focus is taken at its worst, a shape's box in user space from the points of its outline). The
// process's CPU limit, `cpuSecondsFor`, is sized on what the costliest documents admitted took.
class SvgBudget {
public:
    // About 0.4 s of CPU.
    static constexpr std::uint64_t kMaxWork = 400'000'000;
    // Nothing drawn reaches further from the canvas than this, in pixels (the drawing library's fixed
    // point numbers end a little beyond).
    static constexpr double kMaxReach = double(1 << 22);
    // A drawing may hold this much in pixels (the canvas and its layers), or the canvas and kLayerMargin.
    static constexpr std::uint64_t kMaxPixelBytes = 256ull << 20;
    static constexpr std::uint64_t kLayerMargin = 64ull << 20;

    // Per pixel of the canvas: making it, clearing it and handing it over.
    static constexpr std::uint64_t kCanvasPixel = 2;
    // Per pixel, by paint.
    static constexpr std::uint64_t kColorPixel = 1;
    static constexpr std::uint64_t kLinearPixel = 3;
    static constexpr std::uint64_t kRadialPixel = 3;
    // Per row a fill or a stroke covers (starting each row's spans costs about as much as this many
    // pixels).
    static constexpr std::uint64_t kRow = 256;
    // Per piece of a flattened outline; per row, for each piece present there; per piece and its
    // logarithm each time the pieces of a sub-row are sorted again (kSubRows sub-rows to a row); and per
    // crossing of two pieces (counted at most).
    static constexpr std::uint64_t kPiece = 32;
    static constexpr std::uint64_t kPieceRow = 64;
    static constexpr std::uint64_t kSort = 8;
    static constexpr std::uint64_t kSubRows = 15;
    static constexpr std::uint64_t kCrossing = 150;
    // Per fill or stroke, whatever its size.
    static constexpr std::uint64_t kElement = 15'000;
    // Per fill or stroke under a clip path, for each clip path it is under: cutting it by the clip's outline
    // (beside that outline's pieces and rows, charged again for each).
    static constexpr std::uint64_t kClippedElement = 15'000;
    // Each time the drawing library looks through a gradient's stops for a pixel's colour (at each row's
    // start, and wherever a pixel falls between other stops than the one before it on its row, which may
    // be every pixel), and a unit for so many of its stops.
    static constexpr std::uint64_t kStopLookup = 12;
    static constexpr std::uint64_t kStopsPerLookupUnit = 4;
    // A layer: clearing it and putting it down, per pixel of the canvas.
    static constexpr std::uint64_t kLayerPixel = 3;
    // The drawing library's flattening tolerance, in pixels.
    static constexpr double kTolerance = 0.1;

    struct Cost {
        std::uint64_t work{0};
        // Layers held at once beside the canvas.
        int layers{0};
        // Pixel bytes held at once: the canvas and the layers.
        std::uint64_t pixelBytes{0};
        // Something drawn reaches further than kMaxReach from the canvas.
        bool beyondReach{false};
    };

    SvgBudget() = delete;

    // What the costliest document the budget admits took to draw at a size, on the machine and load below.
    struct Measured {
        std::uint64_t pixels;
        double cpuSeconds;
    };
    // gfx_svg_model_budget_bench (BM_CostliestAdmitted, Release): at each size the costliest of its
    // families, the larger of two runs, on a 15-core AMD EPYC (Zen 3, family 25) virtual machine at load
    // average 19 to 30 (a quiet machine takes about half as long). Gradients cost more a unit than the
    // rest (their pixels are priced low: see the benchmark's README), so they are the costliest here.
    static constexpr Measured kCostliestAdmitted[] = {
        // 468 squares under a linear gradient of 256 stops repeating within a pixel.
        {100 * 100, 0.84},
        // 379 squares under a padded radial gradient.
        {512 * 512, 1.42},
        // 13 squares under a padded radial gradient.
        {4000 * 3000, 2.05},
        // One square under a padded radial gradient (the canvas alone is 244 MiB).
        {8000 * 8000, 2.22},
    };
    // How many times what the costliest admitted document took a drawing may take, so that a slow, busy
    // machine never refuses an admitted one: 6.7 s at 100 × 100, 11.4 s at 512 × 512, 16.4 s at
    // 4000 × 3000 and 17.8 s at 8000 × 8000 (about 15 times what a quiet machine takes).
    static constexpr double kCpuMultiple = 8;

    // The CPU seconds a drawing of `width` × `height` pixels may take: kCpuMultiple times the costliest
    // admitted at that size, between the sizes measured in proportion to the pixels, below the smallest as
    // at it, and past the largest growing with the pixels from it.
    static double cpuSecondsFor(std::uint64_t width, std::uint64_t height);

    static Cost cost(const SvgModel& model, std::uint64_t width, std::uint64_t height);
    // Why the model must not be drawn at `width` × `height` pixels; nothing when it may.
    static std::optional<std::string> refusalAt(const SvgModel& model, std::uint64_t width,
                                                std::uint64_t height);
};

} // namespace gfx::codec
