#pragma once

#include <text/TextColorModel.h>

namespace text {

// The fill: its colour and opacity.
struct TextCharactersTableModel {
    TextColorModel color;
    double alpha{1};

    bool operator==(const TextCharactersTableModel&) const = default;
};

} // namespace text
