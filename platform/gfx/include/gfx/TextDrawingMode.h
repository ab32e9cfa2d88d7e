#pragma once

namespace gfx {

// How glyphs are painted; raw values are the platform's text drawing modes. Strokes use the
// context's line width, join and cap, in the text's foreground colour.
enum class TextDrawingMode {
    Fill = 0,
    Stroke = 1,
    FillStroke = 2,
};

} // namespace gfx
