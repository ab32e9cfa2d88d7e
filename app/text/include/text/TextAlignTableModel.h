#pragma once

#include <text/TextAlignStyleOptions.h>

#include <optional>

namespace text {

// Alignment (left 0, centre 1, right 2), spacing and attribute options.
struct TextAlignTableModel {
    int alignment{1};
    double kern{0};
    double lineSpacing{0};
    // Both the smallest and the largest line height when present.
    std::optional<double> lineHeight;
    TextAlignStyleOptions style;

    bool operator==(const TextAlignTableModel&) const = default;
};

} // namespace text
