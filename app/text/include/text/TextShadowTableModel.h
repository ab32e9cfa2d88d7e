#pragma once

#include <text/TextColorModel.h>

#include <optional>

namespace text {

// The shadow: no colour, no shadow. Blur radius blur × 10 points; offset each value × point size × 0.5.
struct TextShadowTableModel {
    std::optional<TextColorModel> color;
    double alpha{0};
    double blur{0};
    double offsetX{0};
    double offsetY{0};

    bool operator==(const TextShadowTableModel&) const = default;
};

} // namespace text
