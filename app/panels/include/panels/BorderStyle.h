#pragma once

#include <optional>
#include <string_view>

namespace panels {

// A layer's outline style; the order is the stored ordinal.
enum class BorderStyle {
    clear,
    single,
    dash,
    dual,
    neon,
    polygons,
};

std::string_view rawValue(BorderStyle style);
// Exact, case-sensitive match of a raw value; nothing for any other string.
std::optional<BorderStyle> borderStyleFromRawValue(std::string_view raw);

} // namespace panels
