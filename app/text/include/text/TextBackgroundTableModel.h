#pragma once

#include <text/TextColorModel.h>

#include <optional>

namespace text {

// The background: no colour, no background.
struct TextBackgroundTableModel {
    std::optional<TextColorModel> color;
    double alpha{0};

    bool operator==(const TextBackgroundTableModel&) const = default;
};

} // namespace text
