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
// costs a pixel (a repeating or reflecting radial gradient by its stops too), for the rows it covers, for the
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
// gradient beyond its kind, spread and stops (how far its focus lies, how its transform skews it).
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
    // Per pixel of a repeating or reflecting radial gradient, and a unit per pixel for so many of its
    // stops: the drawing library looks through the stops again wherever a new period starts, which may be
    // every pixel (measured: 2 stops about twice a padded one, 256 stops six times).
    static constexpr std::uint64_t kRepeatPixel = 12;
    static constexpr std::uint64_t kStopsPerPixelUnit = 8;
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

    static Cost cost(const SvgModel& model, std::uint64_t width, std::uint64_t height);
    // Why the model must not be drawn at `width` × `height` pixels; nothing when it may.
    static std::optional<std::string> refusalAt(const SvgModel& model, std::uint64_t width,
                                                std::uint64_t height);
};

} // namespace gfx::codec
