/*
 * Translates between BorderStyle values and their text names through one table, which both
 * directions search from the start.
 */
#include <panels/BorderStyle.h>

#include <array>
#include <utility>

namespace panels {

namespace {

constexpr std::array<std::pair<BorderStyle, std::string_view>, 6> kRawValues{{
    {BorderStyle::clear, "clear"},
    {BorderStyle::single, "single"},
    {BorderStyle::dash, "dash"},
    {BorderStyle::dual, "dual"},
    {BorderStyle::neon, "neon"},
    {BorderStyle::polygons, "polygons"},
}};

} // namespace

// A style without a row in the table gives an empty view, so a new style needs its row here.
std::string_view rawValue(BorderStyle style) {
    for (const auto& [kind, raw] : kRawValues)
        if (kind == style)
            return raw;
    return {};
}

std::optional<BorderStyle> borderStyleFromRawValue(std::string_view raw) {
    for (const auto& [kind, name] : kRawValues)
        if (name == raw)
            return kind;
    return std::nullopt;
}

} // namespace panels
