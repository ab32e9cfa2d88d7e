#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Forward.h>
#include <gfx/Rect.h>

#include <utility>
#include <vector>

namespace ui {

// Where a premultiplied picture holds ink (pixels not fully transparent), row by row, so that drawing it
// straight (scaled and moved, not turned) can leave out the device pixels its samples cannot reach: a
// cut-out subject leaves most of its box transparent.
class PictureInk {
public:
    explicit PictureInk(const gfx::Image& picture);

    // The whole device pixels that drawing the picture with bilinear sampling under `toDevice` (picture
    // pixels to device pixels: a positive scale along each axis and a move) may change, in bands of rows
    // that do not overlap; none when it holds no ink. Elsewhere the drawing leaves every byte as it was.
    std::vector<gfx::Rect> bands(const gfx::AffineTransform& toDevice) const;

private:
    int m_width{0};
    // Per row, the columns from its first pixel holding ink to past its last (equal when none).
    std::vector<std::pair<int, int>> m_rows;
};

} // namespace ui
