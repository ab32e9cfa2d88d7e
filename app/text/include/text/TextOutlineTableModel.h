#pragma once

#include <text/TextColorModel.h>

#include <optional>

namespace text {

// The outline: no colour, no outline. The stroke is width × point size × 0.5 points wide.
struct TextOutlineTableModel {
    std::optional<TextColorModel> color;
    double width{0};

    bool operator==(const TextOutlineTableModel&) const = default;
};

} // namespace text
