#pragma once

#include <string>

// Independent measurements straight from HarfBuzz, for checking the text layout.
namespace oracle {

struct Measure {
    double width{0};      // sum of the shaped advances, points
    double lineHeight{0}; // ascender − descender + line gap, points
    int glyphs{0};
};

Measure shape(const std::string& fontFile, double pointSize, const std::string& text);

} // namespace oracle
