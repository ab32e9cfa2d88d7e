#pragma once

// A premultiplied BGRA picture shrunk as it is given a row at a time, each target pixel the average of the
// source area under it. Nothing here depends on the rest of the app: the worker for outside data compiles
// it as it is, to bring what it decodes to the size asked.

#include <cstdint>
#include <functional>
#include <span>

namespace gfx::codec {

// Shrinks a `width` × `height` picture to `targetWidth` × `targetHeight` (no larger) into `pixels` (exactly
// that many pixels, 4 bytes each). `row` writes source row `y` into the span, asked in order from the top,
// once each, so the source is never held whole; false when `row` fails or the sizes do not fit.
bool shrinkArea(int width, int height, int targetWidth, int targetHeight,
                const std::function<bool(int y, std::span<std::uint8_t> row)>& row,
                std::span<std::uint8_t> pixels);

} // namespace gfx::codec
