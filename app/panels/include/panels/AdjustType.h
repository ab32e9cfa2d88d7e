#pragma once

#include <optional>
#include <string_view>

namespace panels {

// The kinds of adjustment. Every kind but the three tints is named after the field of AdjustParams
// it edits; `tint` stands for both tints together.
enum class AdjustType {
    sharpen,
    contrast,
    fade,
    tint,
    highlightsTint,
    shadowsTint,
    highlights,
    shadows,
    saturation,
    brightness,
    warmth,
    hue,
    grain,
    vignette,
};

std::string_view rawValue(AdjustType type);
// Exact, case-sensitive match of a raw value; nothing for any other string.
std::optional<AdjustType> adjustTypeFromRawValue(std::string_view raw);

} // namespace panels
