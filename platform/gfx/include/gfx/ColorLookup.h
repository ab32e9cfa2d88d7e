#pragma once

#include <memory>

namespace gfx {

class Image;

// Colour grading through a lookup-table image: a cube of d × d × d colours laid out either as a
// square of d × d tiles per blue step, tiles in rows (512 × 512 for d = 64), or as a strip of d
// tiles of d × d side by side (d² × d). Inside a tile, x is red and y is green. Colours are
// interpolated trilinearly and mixed with the input by `intensity` (0 = input, 1 = table);
// alpha is kept. Straight RGBA8 result; null when the table has neither shape.
class ColorLookup {
public:
    static std::shared_ptr<Image> apply(const Image& input, const Image& table, double intensity = 1);
};

} // namespace gfx
