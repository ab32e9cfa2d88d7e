#pragma once

namespace gfx {

// How drawing combines with what is already there. Raw values are the platform's blend-mode codes
// (destination-in is 22). The separable and non-separable modes follow the W3C compositing
// formulas; the Porter-Duff modes treat the area outside the drawn shape as transparent source
// where the operator is unbounded (source-in, source-out, destination-in, destination-atop).
enum class BlendMode {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    SoftLight = 8,
    HardLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
    Clear = 16,
    Copy = 17,
    SourceIn = 18,
    SourceOut = 19,
    SourceAtop = 20,
    DestinationOver = 21,
    DestinationIn = 22,
    DestinationOut = 23,
    DestinationAtop = 24,
    Xor = 25,
    PlusLighter = 27,
};

} // namespace gfx
