/*
 * Converts adjustment types to their text names and back by searching one shared table in order,
 * so both directions agree.
 */
#include <panels/AdjustType.h>

#include <array>
#include <utility>

namespace panels {

namespace {

// The count must match the rows: a row too many does not compile, and a row too few leaves an
// entry with an empty name, which adjustTypeFromRawValue would then find for empty text.
constexpr std::array<std::pair<AdjustType, std::string_view>, 14> kRawValues{{
    {AdjustType::sharpen, "sharpen"},
    {AdjustType::contrast, "contrast"},
    {AdjustType::fade, "fade"},
    {AdjustType::tint, "tint"},
    {AdjustType::highlightsTint, "highlightsTint"},
    {AdjustType::shadowsTint, "shadowsTint"},
    {AdjustType::highlights, "highlights"},
    {AdjustType::shadows, "shadows"},
    {AdjustType::saturation, "saturation"},
    {AdjustType::brightness, "brightness"},
    {AdjustType::warmth, "warmth"},
    {AdjustType::hue, "hue"},
    {AdjustType::grain, "grain"},
    {AdjustType::vignette, "vignette"},
}};

} // namespace

std::string_view rawValue(AdjustType type) {
    for (const auto& [kind, raw] : kRawValues)
        if (kind == type)
            return raw;
    return {};
}

std::optional<AdjustType> adjustTypeFromRawValue(std::string_view raw) {
    for (const auto& [kind, name] : kRawValues)
        if (name == raw)
            return kind;
    return std::nullopt;
}

} // namespace panels
