#pragma once

#include <gfx/Point.h>
#include <gfx/Rect.h>

#include <array>
#include <memory>
#include <optional>

namespace gfx {
class Context;
class Image;
} // namespace gfx

namespace ui {

// A shadow image of a shape that other sizes of the shape give by stretching: cut in nine pieces at whole
// pixels, its corners are placed as they are at the new rectangle's corners and its edges (alike all
// along) stretched between them. Drawing it costs the shadow's pixels on the screen, not a blur.
class StretchedShadow {
public:
    // `image` covers `area` (in the shape's space) at `pixelScale` and was made for a shape on `rect`
    // that stays as it is within `reach` points of each corner. None when the corners leave no edge
    // between them.
    static std::optional<StretchedShadow> make(std::shared_ptr<const gfx::Image> image, const gfx::Rect& area,
                                               const gfx::Rect& rect, double reach);

    // Draws the shadow of the shape on `rect`, moved by `offset`; false (nothing drawn) when `rect` is too
    // small for the corners.
    bool draw(gfx::Context& context, const gfx::Rect& rect, gfx::Point offset) const;

private:
    StretchedShadow() = default;

    // The pieces, row by row, each cut to where it holds ink (a piece without ink is left out), and
    // where in its cell that lies (fractions of the cell's width and height).
    struct Piece {
        std::shared_ptr<gfx::Image> image;
        gfx::Rect within;
    };
    std::array<Piece, 9> m_pieces;
    // How far the image reaches past the rectangle, and the corner pieces' sizes, in points.
    double m_left{0}, m_top{0}, m_right{0}, m_bottom{0};
    double m_cornerLeft{0}, m_cornerTop{0}, m_cornerRight{0}, m_cornerBottom{0};
};

} // namespace ui
